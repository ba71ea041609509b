// The loaded pattern in memory: header records, fixed note and tempo tables, file list, media.
#pragma once
#include <string>

constexpr int TicksPerBeat = 360;
constexpr int TicksPerMeasure = 1440;
constexpr int MaxNotes = 2000;
constexpr int MaxBpmChanges = 256;
constexpr int MaxPatternFiles = 200;  // 199 names and the end entry "-"
constexpr int HandclapSoundCount = 4;

struct PatternHeader {
  std::string title;
  std::string artist;
  std::string pattern;  // the chart's difficulty name
  std::string genre;
  double measureScale = 0.0;  // scroll divisor ("measure" / "major")
  int level = 0;
  int totalCombo = 0;
  int theoreticalScore = 0;
  double bpm = 0.0;
  double offset = 0.0;  // seconds
  unsigned char hasBga = 0;
  double bgaOffset = 0.0;  // seconds
  int previewGraph = 0;  // graph handle of a HeaderCache entry's preview
  std::string backgroundPath;
  std::string creator;
};

struct NoteRecord {
  int lane = 0;
  int measure = 0;
  std::string kind;  // one character; "-" marks a free record
  int divisions = 0;
  int step = 0;  // 1-based grid position
  int tick = 0;
  unsigned char clapped = 0;
  unsigned char judged = 0;
  unsigned char visible = 0;
  unsigned char pairMarked = 0;
};

struct BpmChange {
  double bpm = 0.0;  // exactly -1.0 marks a free record
  double measure = 0.0;
  double gridDenominator = 0.0;
  double gridPosition = 0.0;
  double timeMs = 0.0;
  double scrollTick = 0.0;
};

// One loaded image: graph handle and its start-up size in pixels.
struct ImageRecord {
  int handle = 0;
  int width = 0;
  int height = 0;
};

// Pattern loaded for play. Reset by ResetPatternData; filled by LoadPattern, ReloadPatternWithoutMedia
// and the chart statistics; the viewer writes bpm (tempo in force) and offset.
extern PatternHeader PlayHeader;
// Header shown on the select screen. Written by ReadPatternHeader and by copies of HeaderCache entries.
extern PatternHeader SelectHeader;
// Notes in reading order; the used ones end at the first free record. Freed by ResetPatternData.
extern NoteRecord NoteTable[MaxNotes];
// Tempo changes: record 0 from "bpm", "b" lines after it. Freed by ResetPatternData.
extern BpmChange BpmTable[MaxBpmChanges];
// File names of "./patterns/*.ckl" then "-". Written by BuildPatternList.
extern std::string PatternFileNames[MaxPatternFiles];
// Index of the last name, -1 when there is none; 0 until the first list is built.
extern int LastPatternIndex;
// Headers read ahead for the select screen (cached mode). Written by BuildPatternList.
extern PatternHeader HeaderCache[MaxPatternFiles];
// Whether HeaderCache[i].previewGraph is owned by the entry (not NullImage's). Written by BuildPatternList
// and the list rebuild's release.
extern bool HeaderCacheOwnsPreview[MaxPatternFiles];

// Media of the loaded pattern and the select screen. Start-up images from LoadSkinImages;
// the readers replace only the handles.
extern int BgmSound;                 // music, released and loaded by LoadPattern
extern ImageRecord BackgroundGraph;  // background image or placeholder
extern ImageRecord BgaGraph;         // movie graph; used only while PlayHeader.hasBga is 1
extern ImageRecord HeaderGraph;      // header image or default header
extern ImageRecord PreviewGraph;     // preview of the select and loading screens
extern bool PreviewGraphOwned;       // PreviewGraph.handle is its own (false: borrowed from the cache)
extern ImageRecord NullImage;        // the "_graphic/_null.png" placeholder, owned by the skin
extern int HandclapSounds[HandclapSoundCount];  // "handclap.wav"; reloaded by ResetPatternData
extern double StartDelay;            // seconds from the play key to chart time zero; set by ResetPatternData

// Ends a running play for ResetPatternData; registered by the viewer at start-up, null (nothing
// to end) until then. Kept by ResetPatternRecords.
using PlayEndHook = void (*)();
void SetPlayEndHook(PlayEndHook hook);

// Frees every note and tempo record, resets PlayHeader, ends a running play through the play end
// hook, makes the program's folder the working directory and reloads the hand-clap sounds.
void ResetPatternData();
// The folder of the program file, which ResetPatternData makes the working directory ("/" for a
// program at the root); empty when the program's path names no folder. Any length.
std::string ProgramFolder();
// Every record and media handle back to its value at program start (tables default-constructed,
// handles 0, HandclapSounds -1); releases nothing.
void ResetPatternRecords();
// Index of the first free note record (0..1999), -1 when all are used.
int FindFreeNoteSlot();
// Index of the first free note record at or after start, -1 when none is. Gives what
// FindFreeNoteSlot gives while every record before start is in use (a reader appending).
int FindFreeNoteSlotFrom(int start);
// Index of the first free tempo record (0..255), -1 when all are used.
int FindFreeBpmSlot();
// Copies all fields of source onto destination; returns destination.
PatternHeader& CopyPatternHeader(PatternHeader& destination, const PatternHeader& source);
// Releases a graph handle unless it is -1; the handle then holds -1.
void ReleaseGraph(int& handle);
// Lets PreviewGraph go of its picture: an owned one is released, a borrowed one forgotten; then -1.
void ReleasePreviewGraph();
