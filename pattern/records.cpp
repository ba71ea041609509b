// Owner of the pattern records and tables.
#include "pattern/records.h"

// Records are constructed before main in this order and reset by ResetPatternData where told.
PatternHeader PlayHeader;
PatternHeader SelectHeader;
NoteRecord NoteTable[MaxNotes];
BpmChange BpmTable[MaxBpmChanges];
std::string PatternFileNames[MaxPatternFiles];
int LastPatternIndex = 0;
PatternHeader HeaderCache[MaxPatternFiles];
bool HeaderCacheOwnsPreview[MaxPatternFiles];
std::string CurrentPatternFile;

int BgmSound = 0;
ImageRecord BackgroundGraph;
ImageRecord BgaGraph;
ImageRecord HeaderGraph;
ImageRecord PreviewGraph;
bool PreviewGraphOwned = true;
ImageRecord NullImage;
int HandclapSounds[HandclapSoundCount] = {-1, -1, -1, -1};
double StartDelay = 3.0;

// TODO(pattern): ResetPatternData, FindFreeNoteSlot, FindFreeBpmSlot, CopyPatternHeader, ReleasePreviewGraph.
void ResetPatternData() {}
int FindFreeNoteSlot() { return -1; }
int FindFreeBpmSlot() { return -1; }
PatternHeader& CopyPatternHeader(PatternHeader& destination, const PatternHeader& source) {
  destination = source;
  return destination;
}
void ReleasePreviewGraph() {}
