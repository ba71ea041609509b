// The hand-claps in time with the music, through the real mixer: a chart plays in the frame loop's
// order (clock update, drawing with the music start, judge) at 60 frames a second, and for every
// clap the music's frame at which the clap's first sample is mixed is set against the note's
// chart time in music frames. The dummy driver's own callback runs a few per cent off real time
// (it sleeps whole milliseconds per buffer), which would show as a drift that is not ours; so the
// device is paused and a thread of the test runs the mixer buffer by buffer on the real clock,
// as a sound card does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/sdl/sound_hooks.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"
#include "tests/timing/paced_thread.h"
#include "tests/timing/real_audio.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/judge.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes `frames` frames of a square wave of `amplitude`: a quiet tone for the music, a short burst
// for the clap.
bool WriteWav(const std::string& path, int rate, int frames, int amplitude) {
  return test_support::WriteStereoWav(path, rate, static_cast<unsigned>(frames),
                                      [amplitude](unsigned i) { return amplitude * ((i % 100) < 50 ? 1 : -1); });
}

// A sound card on the real clock: mixes one device buffer each time the clock reaches its start.
class ClockedDevice {
 public:
  void Start() {
    const int frames = AudioBufferFrames();
    thread_.Start(std::chrono::duration<double>(static_cast<double>(frames) / AudioDeviceRate()),
                  [frames, out = std::vector<float>(2 * frames)]() mutable { MixForTest(out.data(), frames); });
  }
  void Stop() { thread_.Stop(); }
  double LargestLateMs() const { return thread_.LargestLateMs(); }

 private:
  PacedThread thread_;
};

struct ClapFigure {
  double chartMs;  // the note's chart time from the music's position zero
  double errorMs;  // music position at the clap's first sample minus the note's, in ms
};

class HandclapTimingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Ready = StartRealAudio();
    Folder = test_support::MakeTempFolder("corvana-claps");
  }
  static void TearDownTestSuite() {
    ShutdownPlatform();
    test_support::RemoveTempFolder(Folder.string());
  }

  void SetUp() override {
    if (!Ready) GTEST_SKIP() << "no audio device on the dummy driver";
    ASSERT_FALSE(Folder.empty());
    rate_ = AudioDeviceRate();
    const std::string music = (Folder / "music.wav").string();
    const std::string clap = (Folder / "clap.wav").string();
    ASSERT_TRUE(WriteWav(music, rate_, rate_ * 24, 300));
    ASSERT_TRUE(WriteWav(clap, rate_, rate_ / 20, 12000));
    BgmSound = LoadSound(music, 3);
    ASSERT_GE(BgmSound, 0);
    for (int& sound : HandclapSounds) sound = LoadSound(clap, 3);
    PauseAudioDevice(1);
    device_.Start();
  }
  void TearDown() override {
    if (!Ready) return;
    if (Playing) StopPlayback();
    device_.Stop();
    PauseAudioDevice(0);
    DeleteSound(BgmSound);
    BgmSound = -1;
    for (int& sound : HandclapSounds) {
      DeleteSound(sound);
      sound = -1;
    }
  }

  // Eighth notes of lane 1 over `measures` measures at 150 BPM, 180 from measure 5 on, with a
  // 0.25 s offset; the tempo times as a load computes them.
  static void MakeChart(int measures) {
    ResetSettings();
    ResetPlayState();
    PlayHeader = PatternHeader{};
    PlayHeader.measureScale = 1.0;
    PlayHeader.offset = 0.25;
    for (NoteRecord& note : NoteTable) note = NoteRecord{.kind = "-"};
    for (BpmChange& change : BpmTable) change = BpmChange{.bpm = -1.0};
    BpmTable[0] = BpmChange{150.0, 1.0, 2.0, 1.0, 0.0, 0.0};
    BpmTable[1] = BpmChange{180.0, 5.0, 2.0, 1.0, 0.0, 0.0};
    PlayHeader.bpm = 150.0;
    ComputeTempoTimes();
    int n = 0;
    for (int measure = 1; measure <= measures; ++measure)
      for (int step = 1; step <= 16; step += 2) {
        NoteRecord& note = NoteTable[n++];
        note = NoteRecord{.lane = 1, .measure = measure, .kind = "1", .divisions = 17, .step = step};
        note.tick = (measure - 1) * 1440 + (step - 1) * 90;
      }
    StartDelay = 0.5;
    ScreenState = ScreenViewer;
    HandclapOption = 1;
    BombOption = 1;
    ComboPopupEnabled = 1;
  }

  // Chart time of a tick in ms from the music's position zero.
  static double ChartMs(int tick) {
    int k = 0;
    while (k + 1 < MaxBpmChanges && BpmTable[k + 1].bpm != -1.0 && BpmTable[k + 1].scrollTick <= tick) ++k;
    const BpmChange& b = BpmTable[k];
    return PlayHeader.offset * 1000.0 + b.timeMs +
           (tick - b.scrollTick) * PlayHeader.measureScale / TicksPerBeat * 60000.0 / b.bpm;
  }

  // Plays the chart frame by frame at 60 Hz until every note has clapped and sounded.
  std::vector<ClapFigure> PlayAndMeasure(int notes) {
    std::vector<ClapFigure> out;
    std::vector<int> clapNote;  // note of every clap started, in order
    TogglePlay();
    const auto frame = std::chrono::microseconds(16667);
    Clock::time_point next = Clock::now();
    for (int frames = 0; static_cast<int>(out.size()) < notes && frames < 60 * 40; ++frames) {
      UpdatePlaybackClock();
      SelectedMeasure = MeasureNow;
      DrawScreenFrame();
      const int before = ComboCount;
      JudgePassedNotes();
      for (int c = before; c < ComboCount; ++c) clapNote.push_back(c);
      // The latest play of each handle is the latest clap that used it (claps are 200 ms apart).
      while (out.size() < clapNote.size()) {
        const size_t k = out.size();
        const std::int64_t clapFrame = FirstMixedDeviceFrame(HandclapSounds[k % 3]);
        const std::int64_t musicFrame = FirstMixedDeviceFrame(BgmSound);
        if (clapFrame < 0 || musicFrame < 0) break;
        const double position = static_cast<double>(clapFrame - musicFrame + FirstMixedSourceFrame(BgmSound));
        const double chartMs = ChartMs(NoteTable[clapNote[k]].tick);
        out.push_back({chartMs, position * 1000.0 / rate_ - chartMs});
      }
      next += frame;
      std::this_thread::sleep_until(next);
      const double late = std::chrono::duration<double, std::milli>(Clock::now() - next).count();
      largestFrameLateMs_ = std::max(largestFrameLateMs_, late);
    }
    return out;
  }

  static inline bool Ready = false;
  static inline std::filesystem::path Folder;
  int rate_ = 0;
  double largestFrameLateMs_ = 0.0;  // the latest the test's frame loop woke
  ClockedDevice device_;
};

TEST_F(HandclapTimingTest, EveryClapSoundsWithinAFrameAndABufferOfItsNoteWithoutDrift) {
  constexpr int Measures = 12;  // about 17 s of chart
  MakeChart(Measures);
  const int notes = Measures * 8;
  const std::vector<ClapFigure> claps = PlayAndMeasure(notes);
  ASSERT_EQ(static_cast<int>(claps.size()), notes);
  EXPECT_EQ(ComboCount, notes);

  const double frameMs = 1000.0 / 60.0;
  const double bufferMs = 1000.0 * AudioBufferFrames() / AudioDeviceRate();
  double sum = 0, largest = 0;
  // The clock reads a millisecond counter: one more ms. A busy machine may wake the test's own
  // frame loop and sound card late; those delays are the harness's, not the program's.
  const double harnessMs = largestFrameLateMs_ + device_.LargestLateMs();
  for (const ClapFigure& c : claps) {
    SCOPED_TRACE(c.chartMs);
    EXPECT_LE(std::abs(c.errorMs), frameMs + bufferMs + 1.0 + harnessMs);
    sum += c.errorMs;
    largest = std::max(largest, std::abs(c.errorMs));
  }
  // Drift: the median error of the last quarter of the claps less that of the first quarter. Each
  // error lies anywhere within a frame and a buffer; a clock running apart would add to it clap by
  // clap (a per cent is 170 ms over this chart).
  auto median = [&](size_t from, size_t to) {
    std::vector<double> errors;
    for (size_t k = from; k < to; ++k) errors.push_back(claps[k].errorMs);
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    return errors[errors.size() / 2];
  };
  const size_t quarter = claps.size() / 4;
  const double drift = median(claps.size() - quarter, claps.size()) - median(0, quarter);
  const double span = claps.back().chartMs - claps.front().chartMs;
  std::printf("[timing] %zu claps over %.1f s of chart (device %d Hz, buffer %.1f ms, frame %.1f ms): "
              "clap minus note mean %+.2f ms, largest |error| %.2f ms, drift first to last quarter %+.2f ms; "
              "harness woke up to %.2f ms late\n",
              claps.size(), span / 1000.0, AudioDeviceRate(), bufferMs, frameMs, sum / claps.size(), largest, drift,
              harnessMs);
  EXPECT_LE(std::abs(drift), bufferMs);
}

}  // namespace
