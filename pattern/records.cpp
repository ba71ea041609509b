// Owner of the pattern records and tables.
#include "pattern/records.h"

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/sound.h"

// Records are constructed before main in this order, reset by ResetPatternData where told and
// put back to these start values by ResetPatternRecords.
PatternHeader PlayHeader;
PatternHeader SelectHeader;
NoteRecord NoteTable[MaxNotes];
BpmChange BpmTable[MaxBpmChanges];
std::string PatternFileNames[MaxPatternFiles];
int LastPatternIndex = 0;
PatternHeader HeaderCache[MaxPatternFiles];
// Entry i's flag goes with HeaderCache[i].previewGraph; false entries hold a handle that
// ReleaseCachedPreviews must not delete.
bool HeaderCacheOwnsPreview[MaxPatternFiles];

int BgmSound = 0;
ImageRecord BackgroundGraph;
ImageRecord BgaGraph;
ImageRecord HeaderGraph;
ImageRecord PreviewGraph;
// Starts true so the first ReleasePreviewGraph treats PreviewGraph.handle as its own.
bool PreviewGraphOwned = true;
ImageRecord NullImage;
int HandclapSounds[HandclapSoundCount] = {-1, -1, -1, -1};
double StartDelay = 3.0;

namespace {

// Set by SetPlayEndHook (the viewer's start-up); never reset.
PlayEndHook EndPlay = nullptr;

}  // namespace

// Takes everything before the last '/': "/a/b/viewer" gives "/a/b", "/viewer" gives "/", and
// "viewer" gives an empty string.
std::string ProgramFolder() {
  const std::string path = GetProgramFilePath();
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void ResetPatternData() {
  StartDelay = 3.0;
  // The old working directory stays when the program's folder is unknown or cannot be entered.
  const std::string folder = ProgramFolder();
  if (!folder.empty()) SetCurrentFolder(folder);
  if (EndPlay != nullptr) EndPlay();  // before hasBga is cleared below

  PlayHeader.title.clear();
  PlayHeader.artist.clear();
  PlayHeader.pattern.clear();
  PlayHeader.measureScale = 1.0;
  PlayHeader.level = 1;
  PlayHeader.totalCombo = 1;
  PlayHeader.theoreticalScore = 1;
  PlayHeader.bpm = 120.0;
  PlayHeader.offset = 0.0;
  PlayHeader.hasBga = 0;
  PlayHeader.bgaOffset = 0.0;
  PlayHeader.genre.clear();
  PlayHeader.creator = "Unknown";

  // Only kind and visible are reset; the other note fields keep old values until a reader
  // overwrites them.
  for (NoteRecord& note : NoteTable) {
    note.kind = "-";
    note.visible = 1;
  }
  // ComputeTempoTimes stops at the first -1.0 record, so this empties the whole tempo list.
  for (BpmChange& change : BpmTable) change.bpm = -1.0;

  // Old handles are deleted before the reload, so repeated resets hold at most four hand-clap
  // sounds.
  for (int& sound : HandclapSounds) {
    if (sound != -1) DeleteSound(sound);
    sound = -1;
  }
  for (int& sound : HandclapSounds) sound = LoadSound("handclap.wav", 3);
}

void SetPlayEndHook(PlayEndHook hook) { EndPlay = hook; }

void ResetPatternRecords() {
  PlayHeader = PatternHeader{};
  SelectHeader = PatternHeader{};
  // Default kind is empty, not "-", so FindFreeNoteSlot finds no free record until
  // ResetPatternData runs.
  for (NoteRecord& note : NoteTable) note = NoteRecord{};
  for (BpmChange& change : BpmTable) change = BpmChange{};
  for (std::string& name : PatternFileNames) name.clear();
  LastPatternIndex = 0;
  for (PatternHeader& header : HeaderCache) header = PatternHeader{};
  for (bool& owns : HeaderCacheOwnsPreview) owns = false;
  BgmSound = 0;
  // NullImage is cleared too, so a later skin load must set it again.
  BackgroundGraph = BgaGraph = HeaderGraph = PreviewGraph = NullImage = ImageRecord{};
  PreviewGraphOwned = true;
  for (int& sound : HandclapSounds) sound = -1;
  StartDelay = 3.0;
}

int FindFreeNoteSlot() { return FindFreeNoteSlotFrom(0); }

int FindFreeNoteSlotFrom(int start) {
  // A negative start is treated as 0.
  for (int i = start < 0 ? 0 : start; i < MaxNotes; ++i) {
    const std::string& kind = NoteTable[i].kind;
    // Only a kind of exactly "-" counts as free; an empty kind counts as used.
    if (kind.size() == 1 && kind[0] == '-') return i;
  }
  return -1;
}

int FindFreeBpmSlot() {
  // Exact match on -1.0; the default 0.0 after ResetPatternRecords counts as used.
  for (int i = 0; i < MaxBpmChanges; ++i)
    if (BpmTable[i].bpm == -1.0) return i;
  return -1;
}

PatternHeader& CopyPatternHeader(PatternHeader& destination, const PatternHeader& source) {
  destination = source;
  return destination;
}

void ReleaseGraph(int& handle) {
  if (handle != -1) DeleteGraph(handle);
  handle = -1;
}

void ReleasePreviewGraph() {
  if (PreviewGraphOwned) {
    ReleaseGraph(PreviewGraph.handle);
  } else {
    PreviewGraph.handle = -1;  // borrowed from a HeaderCache entry: only forgotten
  }
  // After a release, the next picture stored in PreviewGraph counts as owned unless the flag is
  // cleared again.
  PreviewGraphOwned = true;
}
