// Owner of the effect records.
#include "viewer/effects.h"

#include "pattern/records.h"
#include "viewer/draw.h"

// All zero at start-up (ResetEffects); opened by the judge, advanced by the hit effects, deactivated by the play keys.
FlashSlot FlashSlots[FlashSlotCount];
int FlashSlotIndex = 0;
LongLaneState UpperLongLanes[LaneRowCount];
LongLaneState LowerLongLanes[LaneRowCount];
DragState DragSlots[DragSlotCount];
int ComboCount = 0;
int ComboPopupTimer = 0;
double ComboPopupX = 0.0;
double ComboPopupY = 0.0;
int HandclapIndex = 0;

void ResetEffects() {
  for (FlashSlot& slot : FlashSlots) slot = FlashSlot{};
  FlashSlotIndex = 0;
  for (LongLaneState& lane : UpperLongLanes) lane = LongLaneState{};
  for (LongLaneState& lane : LowerLongLanes) lane = LongLaneState{};
  for (DragState& drag : DragSlots) drag = DragState{};
  ComboCount = ComboPopupTimer = HandclapIndex = 0;
  ComboPopupX = ComboPopupY = 0.0;
}

void ResetNotePlayState() {
  for (NoteRecord& note : NoteTable) {
    note.clapped = 0;
    note.judged = 0;
    note.visible = 1;
    // Kinds that never clap themselves: the ends of holds, segments and drags, and "X".
    const std::string& k = note.kind;
    if (k == "3" || k == "X" || k == "x" || k == "s" || k == "g") note.clapped = 1;
  }
  for (FlashSlot& slot : FlashSlots) slot.active = 0;
  for (LongLaneState& lane : UpperLongLanes) lane.active = 0;
  for (LongLaneState& lane : LowerLongLanes) lane.active = 0;
  for (DragState& drag : DragSlots) drag.active = 0;
}

void RaiseCombo(long long points) {
  ComboCount = ClampToInt(ComboCount + points);
  ComboPopupTimer = ComboPopupFrames;
}
