// Chart statistics: total combo, theoretical score and the times of the tempo changes.
#include <algorithm>
#include <cmath>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "pattern/settings.h"

namespace {

// Combo steps stay within this range and the total within MaxComboCount, so that the sums fit
// in 64 bits and the theoretical score in 32 bits even for absurd "measure" values.
constexpr double ComboStepLimit = 1e9;
constexpr long long MaxComboCount = 5000000;
// Tempo times and scroll positions stay within this range (ms and ticks), so a later conversion
// to int is defined however extreme the tempo values are.
constexpr double TempoTimeLimit = 1e9;

bool IsKind(const NoteRecord& note, char kind) { return note.kind.size() == 1 && note.kind[0] == kind; }

// The note's place within its line in sixteenths scaled by measureScale, 1-based, truncated.
long long ComboStep(const NoteRecord& note) {
  // Readers store no note with divisions below 2; such a record would count as a single cell.
  if (note.divisions < 2) return 1;
  double step = PlayHeader.measureScale * 16 / (note.divisions - 1) * (note.step - 1) + 1;
  if (std::isnan(step)) return 0;
  return static_cast<long long>(std::clamp(step, -ComboStepLimit, ComboStepLimit));
}

int UsedNoteCount() {
  int free = FindFreeNoteSlot();
  return free < 0 ? MaxNotes : free;
}

// First record after start, before the first free one, whose kind is one of the two; -1 when
// none is. (Free records match no kind, so this is the search to the end of the table.)
int FindLaterKind(int start, int used, char kind1, char kind2) {
  for (int j = start + 1; j < used; ++j)
    if (IsKind(NoteTable[j], kind1) || IsKind(NoteTable[j], kind2)) return j;
  return -1;
}

long long HoldValue(int start, int used) {
  int end = FindLaterKind(start, used, '3', 'x');
  if (end < 0) return 0;
  const NoteRecord& last = NoteTable[end];
  long long value = ComboStep(last) - ComboStep(NoteTable[start]) + 1;
  if (IsKind(last, 'x') && last.step == last.divisions) --value;
  return value;
}

long long SegmentValue(int start, int used) {
  int end = FindLaterKind(start, used, 's', '6');
  if (end < 0) return 0;
  long long value = ComboStep(NoteTable[end]) - ComboStep(NoteTable[start]) + 1;
  if (IsKind(NoteTable[end], '6')) --value;  // the "6" counts by itself
  return value;
}

long long DragValue(int start, int used) {
  const NoteRecord& drag = NoteTable[start];
  for (int j = 0; j < used; ++j) {
    NoteRecord& end = NoteTable[j];
    if (!IsKind(end, 'g')) continue;
    if (static_cast<double>(drag.divisions - 1) / (end.divisions - 1) * end.step < drag.step) continue;
    if (end.pairMarked != 0 || end.measure != drag.measure) continue;
    end.pairMarked = 1;
    long long d = ComboStep(end) - ComboStep(drag);
    return d - 3 >= 2 ? d - 3 : 2;
  }
  return 0;
}

long long NoteComboValue(int i, int used) {
  const NoteRecord& note = NoteTable[i];
  if (note.kind.size() != 1) return 0;
  switch (note.kind[0]) {
    case '1': case '4': case '5': case '6': case '7':
    case 'a': case 'b': case 'c': case 'z': case 'd': case 'e': case 'f':
    case 'A': case 'B': case 'C': case 'Z': case 'D': case 'E': case 'F':
      return 1;
    case '2': case 'X':
      return HoldValue(i, used);
    case 'R': case 'S':
      return SegmentValue(i, used);
    case 'G':
      return DragValue(i, used);
    default:
      return 0;
  }
}

int TheoreticalScore(int n) {
  if (n >= 400) return 147250 + (n - 400) * 388;
  if (n >= 300) return 108750 + (n - 300) * 385;
  if (n >= 200) return 70550 + (n - 200) * 382;
  if (n >= 100) return 34150 + (n - 100) * 364;
  if (n >= 50) return 16700 + (n - 50) * 349;
  return n * 334;
}

// value kept within the tempo time range; NaN gives fallback.
double Bounded(double value, double fallback) {
  if (std::isnan(value)) return fallback;
  return std::clamp(value, -TempoTimeLimit, TempoTimeLimit);
}

}  // namespace

void ComputeComboAndMaxScore() {
  const int used = UsedNoteCount();
  for (int i = 0; i < used; ++i) NoteTable[i].pairMarked = 0;
  long long n = 0;
  for (int i = 0; i < used; ++i) {  // records from the first free one on match no kind
    n += NoteComboValue(i, used);
    n = std::clamp(n, -MaxComboCount, MaxComboCount);
  }
  PlayHeader.totalCombo = static_cast<int>(n);
  PlayHeader.theoreticalScore = TheoreticalScore(PlayHeader.totalCombo);
}

// A tempo of 0 or below passes no time and no scroll until the next change, and a measureScale of
// 0 or below scrolls as 1.0; every time and scroll position stays finite within TempoTimeLimit.
void ComputeTempoTimes() {
  double prevBpm = PlayHeader.bpm;
  double t = 0.0;
  double beats = 0.0;
  double scroll = 0.0;
  const double scale = PlayHeader.measureScale > 0.0 ? PlayHeader.measureScale : 1.0;
  for (BpmChange& change : BpmTable) {
    if (change.bpm == -1.0) break;
    double position = 4 / (change.gridDenominator - 1) * (change.gridPosition - 1) + (change.measure - 1) * 4;
    position = Bounded(position, beats);
    double d = position - beats;
    double rate = SpeedMul * prevBpm;
    if (rate > 0.0) {
      change.timeMs = Bounded(d / rate * 60 * 1000 + t, t);
      change.scrollTick = Bounded((change.timeMs - t) * 0.36 / scale * (rate / 60) + scroll, scroll);
    } else {
      change.timeMs = t;
      change.scrollTick = scroll;
    }
    beats = d + beats;
    t = change.timeMs;
    scroll = change.scrollTick;
    prevBpm = change.bpm;
  }
}
