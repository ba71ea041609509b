// Owner of the effect records.
#include "viewer/effects.h"

// All zero at start-up; opened by the judge, advanced by the hit effects, deactivated by the play keys.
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

// TODO(playback issue)
void ResetNotePlayState() {}
