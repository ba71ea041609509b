// Effect records opened by the judge and drawn by the hit effects.
#pragma once

constexpr int FlashSlotCount = 16;
constexpr int LaneRowCount = 4;
constexpr int DragSlotCount = 2;
constexpr int ComboPopupFrames = 60;  // frames the pop-up shows after each rise of the combo

// Flash kinds: the sheet a FlashSlot shows.
constexpr int FlashPlain = 0;        // a_flash
constexpr int FlashRepeat = 1;       // a_flash_repeat
constexpr int FlashRepeatStart = 2;  // a_flash_repeatstart

struct FlashSlot {
  int flashKind = 0;  // FlashPlain, FlashRepeat or FlashRepeatStart (any other value: plain)
  int frame = 0;
  unsigned char active = 0;
  double x = 0.0;
  double y = 0.0;
};

struct LongLaneState {
  int frame = 0;
  unsigned char active = 0;
  int startIndex = 0;
  int lastDelta = 0;
  int accumTicks = 0;
  int stepsCounted = 0;
  int stepsAllowed = 0;
  int endIndex = 0;
  int headIndex = 0;
};

struct DragState {
  int frame = 0;
  unsigned char active = 0;
  int startIndex = 0;
  int endIndex = 0;
  int half = 0;
  double x = 0.0;
  double y = 0.0;
  int lastDelta = 0;
  int accumTicks = 0;
  int stepsCounted = 0;
  int stepsAllowed = 0;
};

// All zero at start-up (ResetEffects). Opened by the judge, advanced by the hit effects; the play keys
// (ResetPlaybackClock, ResetNotePlayState) mark them inactive.
extern FlashSlot FlashSlots[FlashSlotCount];
extern int FlashSlotIndex;
extern LongLaneState UpperLongLanes[LaneRowCount];
extern LongLaneState LowerLongLanes[LaneRowCount];
extern DragState DragSlots[DragSlotCount];
extern int ComboCount;
extern int ComboPopupTimer;
extern double ComboPopupX;
extern double ComboPopupY;
extern int HandclapIndex;

// Every effect record and counter back to 0 (start-up).
void ResetEffects();
// Clears every note's play flags (presetting clapped for ends) and marks every effect inactive.
void ResetNotePlayState();
// Adds points to ComboCount (held inside int) and shows the pop-up for ComboPopupFrames.
void RaiseCombo(long long points);
// Puts the pop-up over note `index` in the half of its own measure's parity; a note on the last
// cell of its line, or an index outside NoteTable, leaves it where it is.
void PlaceComboPopupAtNote(int index);
