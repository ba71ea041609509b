// Shared start of the playback tests: a stopped viewer with an empty chart. Everything lives in an
// anonymous namespace: each test file gets its own copy.
#pragma once

#include "pattern/records.h"
#include "platform/recording.h"
#include "tests/viewer/state_reset.h"

namespace {

// Tempo record k: bpm from measure on, with the time and scroll position where it starts.
inline void SetTempo(int k, double bpm, double measure, double timeMs, double scrollTick) {
  BpmTable[k] = BpmChange{bpm, measure, 2.0, 1.0, timeMs, scrollTick};
}

// A stopped viewer with an empty chart at 120 BPM, measureScale 1, offset 0, no music, no movie,
// no flashes, long notes or drags under way; the recording backend reset (no calls, clock at 0).
inline void ResetPlaybackWorld() {
  ResetRecording();
  ResetPlayWorldState();
  // Beyond the start values: an empty chart at 120 BPM, no music, a movie graph of 1 x 1.
  PlayHeader.measureScale = 1.0;
  PlayHeader.bpm = 120.0;
  for (NoteRecord& note : NoteTable) note.kind = "-";
  for (BpmChange& change : BpmTable) change.bpm = -1.0;
  SetTempo(0, 120.0, 1.0, 0.0, 0.0);
  BgmSound = -1;
  BgaGraph = ImageRecord{-1, 1, 1};
}

}  // namespace
