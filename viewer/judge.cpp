// The auto-play judge: hand-claps, hit flashes, combo, and the opening and closing of running
// holds, repeat bars and drags.
#include "viewer/judge.h"

#include <algorithm>

#include "pattern/records.h"
#include "platform/sound.h"
#include "viewer/drag_pairs.h"
#include "viewer/draw.h"
#include "viewer/effects.h"
#include "viewer/note_geometry.h"
#include "viewer/playback.h"
#include "viewer/skin.h"
#include "viewer/startup.h"

namespace {

constexpr int HandclapRotation = 3;  // three of the four loaded handles take the claps in turn
constexpr int DragStepsHeld = 4;     // a drag allows four running steps fewer than its length

bool IsLongEnd(char kind) { return kind == '3' || kind == 'x' || kind == '6' || kind == 's'; }
bool IsLongStart(char kind) { return kind == '2' || kind == 'X' || kind == 'R' || kind == 'S'; }
bool IsRepeatStart(char kind) { return kind == '4' || kind == 'R'; }

// The measure whose pair the judged note is placed in: the shown one, or for a note on the last
// cell of its line (whose tick is the next measure's first) the pair before it.
long long JudgeBase(const NoteRecord& judged) {
  const long long m = SelectedMeasure;
  return judged.step == judged.divisions ? m - 2 : m;
}

// The half note lies in for a judged note of the given base: UpperHalf, LowerHalf or NoHalf.
int HalfWithBase(const NoteRecord& note, long long base) {
  const bool odd = SelectedMeasure % 2 == 1;
  if (note.measure == (odd ? base : base + 1)) return UpperHalf;
  if (note.measure == (odd ? base + 1 : base)) return LowerHalf;
  return NoHalf;
}

// The running record of a lane row; none for a lane outside 1 to 4 or a note in neither half.
LongLaneState* LongLaneOf(int lane, int half) {
  if (lane < 1 || lane > LaneRowCount || half == NoHalf) return nullptr;
  return half == UpperHalf ? &UpperLongLanes[lane - 1] : &LowerLongLanes[lane - 1];
}

// Adds at once the running steps a closing record has not counted yet.
void AddUncountedSteps(int& stepsCounted, int stepsAllowed) {
  if (stepsCounted > stepsAllowed) return;
  RaiseCombo(static_cast<long long>(stepsAllowed) - stepsCounted + 1);
  stepsCounted = ClampToInt(static_cast<long long>(stepsAllowed) + 1);
}

// Running steps a record of this length in scroll ticks may count beyond the first, less `held`;
// kept below INT_MAX so that stepsCounted can pass it.
int StepsAllowedFor(long long span, int held) {
  return std::min(ClampToInt(static_cast<long long>(WholeStepsIn(span)) - held), 0x7FFFFFFE);
}

void HideWhenDeleting(NoteRecord& note) {
  if (DeleteObjectOption != 0) note.visible = 0;
}

void CloseLongLane(LongLaneState& record) {
  if (record.active == 0) return;
  record.active = 0;
  AddUncountedSteps(record.stepsCounted, record.stepsAllowed);
}

// End of a hold or repeat bar: closes its row's record and adds what it has not counted. Only an
// active record adds steps: a closed or stale one (from an earlier play) holds nothing of this play.
// An end reached after the pair has moved past it lies in neither half: it closes the records of
// its row that end at it, which would otherwise run until the play stops.
void JudgeLongEnd(int i) {
  NoteRecord& note = NoteTable[i];
  const int half = HalfWithBase(note, JudgeBase(note));
  if (half != NoHalf) {
    if (LongLaneState* record = LongLaneOf(note.lane, half)) CloseLongLane(*record);
  } else if (note.lane >= 1 && note.lane <= LaneRowCount) {
    for (LongLaneState* record : {&UpperLongLanes[note.lane - 1], &LowerLongLanes[note.lane - 1]})
      if (record->endIndex == i) CloseLongLane(*record);
  }
  note.judged = 1;
  HideWhenDeleting(note);
}

// First end of the start's lane and measure from the start on, through free records too; -1.
int FindLongEnd(int start) {
  const NoteRecord& s = NoteTable[start];
  for (int j = start; j < MaxNotes; ++j) {
    const NoteRecord& e = NoteTable[j];
    if (IsLongEnd(NoteKind(e)) && e.lane == s.lane && e.measure == s.measure) return j;
  }
  return -1;
}

// Where the pass has come to: the latest repeat start and the latest "2" of each lane row before
// the record being judged (-1 for none), so that the nearest-before searches cost nothing.
struct PassTrail {
  int repeatStart = -1;
  int holdHead[LaneRowCount] = {-1, -1, -1, -1};
};

// Start of a hold or repeat bar: opens the record of its row. A start whose lane lies outside 1 to
// 4, that lies in neither half, or that has no end of its lane and measure opens nothing.
void JudgeLongStart(int i, const PassTrail& trail) {
  NoteRecord& note = NoteTable[i];
  note.judged = 1;
  LongLaneState* record = LongLaneOf(note.lane, HalfWithBase(note, JudgeBase(note)));
  if (record == nullptr) return;
  const int end = FindLongEnd(i);
  if (end < 0) return;
  const char kind = NoteKind(note);
  // An "S" runs from the repeat start before it (itself when there is none).
  const int start = kind == 'S' && trail.repeatStart >= 0 ? trail.repeatStart : i;
  // An "X" continues the "2" before it in its lane; with none it is its own head.
  int head = start;
  if (NoteKind(NoteTable[start]) == 'X' && trail.holdHead[note.lane - 1] >= 0)
    head = trail.holdHead[note.lane - 1];
  record->frame = 0;
  record->active = 1;
  record->startIndex = start;
  record->lastDelta = ClampToInt(static_cast<long long>(ScrollPos) - NoteTable[start].tick);
  record->accumTicks = 0;
  record->stepsCounted = 0;
  record->stepsAllowed = StepsAllowedFor(static_cast<long long>(NoteTable[end].tick) - note.tick, 1);
  record->endIndex = end;
  record->headIndex = head;
}

// Drag start: opens a drag in slot 0, or in slot 1 while slot 0 runs. A start in neither half or
// without a partner opens nothing.
void JudgeDragStart(int i, int used) {
  NoteRecord& note = NoteTable[i];
  note.judged = 1;
  const int half = HalfWithBase(note, JudgeBase(note));
  if (half == NoHalf) return;
  const int partner = DragPartner(i, used);
  if (partner < 0) return;
  DragState& drag = DragSlots[DragSlots[0].active != 0 ? 1 : 0];
  drag.frame = 0;
  drag.active = 1;
  drag.startIndex = i;
  drag.endIndex = partner;
  drag.half = half;
  drag.lastDelta = ClampToInt(static_cast<long long>(ScrollPos) - note.tick);
  drag.accumTicks = 0;
  drag.stepsCounted = 0;
  drag.stepsAllowed = std::max(0, StepsAllowedFor(static_cast<long long>(NoteTable[partner].tick) - note.tick,
                                                   DragStepsHeld));
  // An end judged already (it comes first in the table) would never close the drag: it closes now
  // and adds no steps.
  if (NoteTable[partner].judged != 0) drag.active = 0;
}

// Drag end: closes the running drags that end at it, adding what they have not counted.
void JudgeDragEnd(int i) {
  for (DragState& drag : DragSlots) {
    if (drag.endIndex != i || drag.active == 0) continue;
    drag.active = 0;
    AddUncountedSteps(drag.stepsCounted, drag.stepsAllowed);
  }
  NoteTable[i].judged = 1;
  HideWhenDeleting(NoteTable[i]);
}

// Starts a flash centred on note n, placed with the judged note's base and row offset. A note in
// neither half has no place: no slot is taken.
void StartFlash(int flashKind, const NoteRecord& n, long long base, int rowOffset) {
  const int half = HalfWithBase(n, base);
  if (half == NoHalf) return;
  if (FlashSlotIndex < 0 || FlashSlotIndex >= FlashSlotCount) FlashSlotIndex = 0;
  const AnimationSheet& sheet = FlashSheetOf(flashKind);
  FlashSlot& slot = FlashSlots[FlashSlotIndex];
  slot.flashKind = flashKind;
  slot.frame = 0;
  slot.active = 1;
  slot.x = NoteX(n, half) + NoteNormalImage.width / 2 - sheet.cellWidth / 2;
  slot.y = RowTop(n.lane, rowOffset, half) + NoteNormalImage.height / 2 - sheet.cellHeight / 2;
  FlashSlotIndex = (FlashSlotIndex + 1) % FlashSlotCount;
}

// The flashes of a hit note by its kind; repeatStart is the nearest "4" or "R" at or before it.
void StartHitFlashes(const NoteRecord& note, int repeatStart, long long base, int rowOffset) {
  switch (NoteKind(note)) {
    case '4':
    case '5':
    case '6':
      if (repeatStart >= 0) {
        StartFlash(FlashRepeat, note, base, rowOffset);
        StartFlash(FlashRepeatStart, NoteTable[repeatStart], base, rowOffset);
      } else {
        StartFlash(FlashPlain, note, base, rowOffset);
      }
      break;
    case 'S':
      StartFlash(repeatStart >= 0 ? FlashRepeat : FlashPlain, note, base, rowOffset);
      break;
    case 'R':
      StartFlash(FlashRepeatStart, note, base, rowOffset);
      break;
    case '2':
    case 'G':
      break;
    default:
      StartFlash(FlashPlain, note, base, rowOffset);
  }
}

// Hand-clap, flashes, combo and pop-up of a note reached for the first time.
void HitNote(NoteRecord& note, int repeatStart) {
  HideWhenDeleting(note);
  if (HandclapIndex < 0 || HandclapIndex >= HandclapRotation) HandclapIndex = 0;
  if (HandclapOption != 0) PlaySoundHandle(HandclapSounds[HandclapIndex], 1);
  const int rowOffset = RowOffsetOfKind(NoteKind(note));
  const long long base = JudgeBase(note);
  if (BombOption != 0) StartHitFlashes(note, repeatStart, base, rowOffset);
  if (ComboPopupEnabled != 0) {
    RaiseCombo(1);
    const int half = HalfWithBase(note, base);
    if (half != NoHalf) {
      ComboPopupX = NoteX(note, half) + NoteNormalImage.width / 2;
      ComboPopupY = RowTop(note.lane, rowOffset, half) - MaxFontImage.height;
    }
  }
  note.clapped = 1;
  // The rotation moves on for every hit, so turning the hand-clap on continues it where it stands.
  HandclapIndex = (HandclapIndex + 1) % HandclapRotation;
}

}  // namespace

void JudgePassedNotes() {
  ForgetDragPairs();
  int used = 0;
  while (used < MaxNotes && !IsFreeNote(NoteTable[used])) NoteTable[used++].pairMarked = 0;

  PassTrail trail;
  for (int i = 0; i < used; ++i) {
    NoteRecord& note = NoteTable[i];
    const char kind = NoteKind(note);
    if (IsRepeatStart(kind)) trail.repeatStart = i;
    if (note.tick <= ScrollPos) {
      if (note.judged == 0) {
        if (IsLongEnd(kind)) JudgeLongEnd(i);
        else if (IsLongStart(kind)) JudgeLongStart(i, trail);
        else if (kind == 'G') JudgeDragStart(i, used);
        else if (kind == 'g') JudgeDragEnd(i);
      }
      if (note.clapped == 0) HitNote(note, trail.repeatStart);
    }
    if (kind == '2' && note.lane >= 1 && note.lane <= LaneRowCount) trail.holdHead[note.lane - 1] = i;
  }
}
