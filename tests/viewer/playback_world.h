// Shared start of the playback tests: a stopped viewer with an empty chart. Everything lives in an
// anonymous namespace: each test file gets its own copy.
#pragma once

#include "pattern/records.h"
#include "platform/recording.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/playback.h"

namespace {

// Tempo record k: bpm from measure on, with the time and scroll position where it starts.
inline void SetTempo(int k, double bpm, double measure, double timeMs, double scrollTick) {
  BpmTable[k] = BpmChange{bpm, measure, 2.0, 1.0, timeMs, scrollTick};
}

// A stopped viewer with an empty chart at 120 BPM, measureScale 1, offset 0, no music, no movie,
// no flashes, long notes or drags under way; the recording backend reset (no calls, clock at 0).
inline void ResetPlaybackWorld() {
  ResetRecording();
  PlayHeader = PatternHeader{};
  PlayHeader.measureScale = 1.0;
  PlayHeader.bpm = 120.0;
  for (NoteRecord& note : NoteTable) note = NoteRecord{.kind = "-"};
  for (BpmChange& change : BpmTable) change = BpmChange{.bpm = -1.0};
  SetTempo(0, 120.0, 1.0, 0.0, 0.0);
  StartDelay = 3.0;
  SpeedMul = 1.0;
  BgmSound = -1;
  BgaGraph = ImageRecord{-1, 1, 1};
  Playing = 0;
  StartTime = 0.0;
  ScrollPos = ScrollPosRaw = BeatFrame16 = MeasureNow = SelectedMeasure = BpmChangeIndex = 0;
  SweepX1 = SweepX2 = 0.0;
  MusicStarted = MovieStarted = MusicStartSample = 0;
  for (FlashSlot& slot : FlashSlots) slot = FlashSlot{};
  for (LongLaneState& lane : UpperLongLanes) lane = LongLaneState{};
  for (LongLaneState& lane : LowerLongLanes) lane = LongLaneState{};
  for (DragState& drag : DragSlots) drag = DragState{};
  FlashSlotIndex = ComboCount = ComboPopupTimer = HandclapIndex = 0;
}

}  // namespace
