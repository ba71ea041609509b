// Playback clock and play commands; owner of the play state.
#include "viewer/playback.h"

#include <cmath>
#include <cstdint>

#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/movie.h"
#include "platform/sound.h"
#include "viewer/config.h"
#include "viewer/draw.h"
#include "viewer/effects.h"
#include "viewer/layout.h"
#include "viewer/notice.h"

// Play state: written by the play commands and the clock; Playing, MusicStarted, MovieStarted
// and MusicStartSample also by the pattern reset. All 0 at start-up (ResetPlayState).
int Playing = 0;
double StartTime = 0.0;
int ScrollPos = 0;
int ScrollPosRaw = 0;
int BeatFrame16 = 0;
double SweepX1 = 0.0;
double SweepX2 = 0.0;
int MeasureNow = 0;
int SelectedMeasure = 0;
int BpmChangeIndex = 0;
int MusicStarted = 0;
int MovieStarted = 0;
int MusicStartSample = 0;

namespace {

constexpr int ScrollPairTicks = 2 * TicksPerMeasure;  // one shown pair of measures
constexpr int MusicSampleRate = 44100;                // rate MusicStartSample counts in

double Now() { return static_cast<double>(GetMilliseconds()); }

// A tempo record the clock can run from: used, with a finite time and scroll position.
bool IsPlaceableRecord(int k) {
  if (k < 0 || k >= MaxBpmChanges) return false;
  const BpmChange& r = BpmTable[k];
  return r.bpm != -1.0 && std::isfinite(r.timeMs) && std::isfinite(r.scrollTick);
}

// The record the clock runs from. An index out of range, or a record that cannot be placed
// (no tempo record at all), reads as a record at time 0 and tick 0 with no tempo.
BpmChange ClockRecord(int i) {
  if (i < 0) i = 0;
  if (i >= MaxBpmChanges) i = MaxBpmChanges - 1;
  if (IsPlaceableRecord(i)) return BpmTable[i];
  BpmChange none;
  none.bpm = -1.0;
  return none;
}

// MusicStartSample (counted at 44100 per second) in frames of the music's own rate, rounded
// down; unchanged when the rate is unknown.
std::int64_t MusicStartFrame() {
  const int rate = GetSoundFrequency(BgmSound);
  if (rate <= 0) return MusicStartSample;
  return static_cast<std::int64_t>(MusicStartSample) * rate / MusicSampleRate;
}

// The record's tempo times SpeedMul, or 0 for a tempo of 0 or below (or not finite): such a
// tempo holds the sweep still at the record's position.
double ClockTempo(const BpmChange& s) {
  double tempo = s.bpm * SpeedMul;
  return (std::isfinite(tempo) && tempo > 0.0) ? tempo : 0.0;
}

}  // namespace

void ResetPlaybackClock() {
  BpmChangeIndex = 0;
  StartTime = StartDelay * 1000.0 + Now();
  HandclapIndex = 0;
  FlashSlotIndex = 0;
  ScrollPos = -99999;
  ComboCount = 0;
  ComboPopupTimer = 0;
  PlayHeader.bpm = BpmTable[0].bpm;
  for (FlashSlot& slot : FlashSlots) slot.active = 0;
}

void UpdatePlaybackClock() {
  const BpmChange s = ClockRecord(BpmChangeIndex);
  const double scale = PlayHeader.measureScale;
  const double offset = PlayHeader.offset;
  const double e = Now() - StartTime;

  // Ticks since s at s's tempo, before the division by measureScale. A tempo that cannot run
  // the clock (none, 0 or below) keeps the sweep at s.
  const double tempo = ClockTempo(s);
  double ticks = 0.0;
  if (tempo > 0.0) ticks = (e / 1000.0 - offset - s.timeMs / 1000.0) * (tempo / 60.0) * TicksPerBeat;
  if (std::isnan(ticks)) ticks = 0.0;
  ScrollPos = TruncateToInt(ticks / scale + s.scrollTick);

  if (PlayHeader.hasBga && e - offset * 1000.0 >= PlayHeader.bgaOffset * 1000.0 &&
      GetMovieState(BgaGraph.handle) == 0) {
    MovieStarted = 1;
    SeekMovie(BgaGraph.handle, 0);
    PlayMovie(BgaGraph.handle);
  }

  // The status line counts real ticks: the stored scroll position is multiplied back by the scale.
  ScrollPosRaw = TruncateToInt(s.scrollTick * scale + ticks);

  // Wrap into one shown pair: t in 1..2880 for ScrollPos <= 0, computed in 64 bits so that
  // every int, INT_MIN included, wraps without overflow.
  long long t = ScrollPos;
  long long wraps = 0;
  if (t <= 0) {
    long long n = (-t) / ScrollPairTicks + 1;
    t += static_cast<long long>(ScrollPairTicks) * n;
    wraps = 2 * n;
  }
  BeatFrame16 = static_cast<int>(static_cast<double>(t % TicksPerBeat) / 22.5);
  const double q = static_cast<double>(t % ScrollPairTicks);
  SweepX1 = q + UpperSweepStartX;
  if (SweepX1 >= SweepWrapX) SweepX1 -= ScrollPairTicks;
  SweepX2 = LowerSweepStartX - q;
  if (SweepX2 >= SweepWrapX) SweepX2 -= ScrollPairTicks;
  MeasureNow = static_cast<int>(t / TicksPerMeasure + 1 - wraps);

  // Tempo advance, compared with ScrollPos so that the lead-in runs at the chart's first tempo;
  // at most one record per frame.
  const int next = BpmChangeIndex + 1;
  if (BpmChangeIndex >= 0 && IsPlaceableRecord(next) &&
      static_cast<double>(ScrollPos) >= BpmTable[next].scrollTick) {
    BpmChangeIndex = next;
    PlayHeader.bpm = BpmTable[next].bpm;
  }
}

namespace {

// Second step of the space bar: play from the top, or stop a running play.
void PlayFromTopOrStop() {
  if (Playing == 0) {
    Playing = 1;
    MusicStartSample = 0;
  } else {
    StopPlayback();
  }
}

}  // namespace

void TogglePlay() {
  ResetPlaybackClock();
  ResetNotePlayState();
  PlayFromTopOrStop();
}

void PlayFromMeasure() {
  const int m = SelectedMeasure;
  ResetPlaybackClock();
  ResetNotePlayState();
  if (m <= 1) {
    PlayFromTopOrStop();
    return;
  }
  if (Playing == 1) {
    StopPlayback();
    return;
  }
  Playing = 1;

  // The tempo record in force at the measure's start: the last placeable one at or before it,
  // clamped into the records in use (record 0 when none lies before, 255 when all do).
  const double measureStart = static_cast<double>(m - 1LL) * TicksPerMeasure;
  int k = 0;
  while (k < MaxBpmChanges && IsPlaceableRecord(k) && !(BpmTable[k].scrollTick > measureStart)) ++k;
  int i = k - 1;
  if (i < 0) i = 0;
  BpmChangeIndex = i;
  const BpmChange b = ClockRecord(i);
  // The status line shows the tempo in force from the first frame, not the chart's first tempo.
  PlayHeader.bpm = BpmTable[i].bpm;

  // The clock solved for the measure's start: the time from b to it at b's tempo, counted from
  // b's own scroll position, so a change inside its measure still starts play at the measure's
  // first tick. Without a tempo the chart stands at b.
  const double scale = PlayHeader.measureScale;
  const double offset = PlayHeader.offset;
  const double tempo = ClockTempo(b);
  double start = Now() - offset * 1000.0 - b.timeMs;
  if (tempo > 0.0) start -= (measureStart - b.scrollTick) * scale / TicksPerBeat * (60.0 / tempo) * 1000.0;
  StartTime = std::isfinite(start) ? start : Now();

  int lastMarked = 0;
  for (int n = 0; n < MaxNotes && NoteTable[n].kind != "-"; ++n) {
    if (NoteTable[n].tick <= measureStart) {
      NoteTable[n].clapped = 1;
      NoteTable[n].judged = 1;
      lastMarked = n;
    }
  }

  MusicStartSample = TruncateToInt((Now() - StartTime) / 1000.0 * MusicSampleRate);

  if (PlayHeader.hasBga) {
    const double p = Now() - StartTime - offset * 1000.0 - PlayHeader.bgaOffset * 1000.0;
    if (p >= 0.0) {
      MovieStarted = 1;
      SeekMovie(BgaGraph.handle, TruncateToInt(p));
      PlayMovie(BgaGraph.handle);
    }
  }

  PostNotice(FormatText("Play from Measure '%d' / %lld / %d", m, (m - 1LL) * TicksPerMeasure,
                        NoteTable[lastMarked].tick));
}

void ResetPlayState() {
  Playing = 0;
  StartTime = 0.0;
  ScrollPos = ScrollPosRaw = BeatFrame16 = 0;
  SweepX1 = SweepX2 = 0.0;
  MeasureNow = SelectedMeasure = BpmChangeIndex = 0;
  MusicStarted = MovieStarted = MusicStartSample = 0;
}

void EndPlayForPatternReset() {
  StopPlayback();
  MusicStartSample = 0;
}

void StopPlayback() {
  Playing = 0;
  StopSoundHandle(BgmSound);
  MusicStarted = 0;
  if (PlayHeader.hasBga == 1) {
    MovieStarted = 0;
    PauseMovie(BgaGraph.handle);
  }
}

void StartMusicWhenDue() {
  if (Playing != 1 || MusicStarted != 0 || !(Now() - StartTime >= 0.0)) return;
  MusicStarted = 1;
  // A negative start sample (a negative offset beyond the measure's time) means the music's
  // top is due now: it plays from the top, in time with the clock.
  if (MusicStartSample > 0) {
    SetSoundPosition(BgmSound, MusicStartFrame());
    PlaySoundHandle(BgmSound, 0);
  } else {
    PlaySoundHandle(BgmSound, 1);
  }
}
