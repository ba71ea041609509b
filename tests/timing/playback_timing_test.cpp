// The music start in time, on the real backend with SDL's dummy audio driver: the clock and the
// play commands drive the real mixer, whose observation hooks tell when and where it began.
// The dummy driver's own clock runs a few per cent off real time, so what is measured is what our
// code controls: the frame in which the music starts, the frame it starts from, and the delay
// from the play call to the first mixed sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/sdl/sound_hooks.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"
#include "tests/timing/paced_thread.h"
#include "tests/timing/thread_schedule.h"
#include "tests/timing/real_audio.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/playback.h"

namespace {

// Writes `seconds` of a quiet 16-bit stereo saw tooth at `rate` as a WAV file.
bool WriteMusicWav(const std::string& path, int rate, int seconds) {
  return test_support::WriteStereoWav(path, rate, static_cast<unsigned>(rate) * seconds,
                                      [](unsigned i) { return (i % 400) * 8; });
}

using Clock = std::chrono::steady_clock;

// The latest the test's frame loop woke from a sleep, in ms; reset by the fixture's SetUp.
double LargestLoopLateMs = 0;
// How late the frame loop woke from all its sleeps together, in ms; only differences are used.
double LoopLateTotalMs = 0;

// Sleeps `ms`, keeping how late the frame loop woke.
void SleepMs(int ms) {
  const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ms);
  std::this_thread::sleep_until(due);
  const double late = std::chrono::duration<double, std::milli>(Clock::now() - due).count();
  LargestLoopLateMs = std::max(LargestLoopLateMs, late);
  LoopLateTotalMs += late;
}

// Wakes every millisecond from the fixture's SetUp to its TearDown, doing nothing: how late it
// woke is how long a busy machine kept a thread of this process off a core, as it may keep the
// stream worker.
PacedThread Watch;

// What one music start measured, in ms of the millisecond counter.
struct StartFigures {
  double lateness = 0;        // counter at the starting call - when it was due (StartTime or the press)
  long long firstFrame = -1;  // source frame of the first mixed sample
  long long expected = -1;    // MusicStartSample converted to the music's rate
  long long latency = -1;     // tick of the callback that mixed the first sample - tick of the play call
  // Device frames mixed before the callback that mixed the first sample, less those mixed when the
  // starting call returned: at most 0 when the first callback to start after the call mixed it.
  long long callbackFrames = 0;
  // From the starting call until the frame loop saw the first sample: the time the machine kept
  // the stream worker off a core while it was ready to run, as the kernel counts it (ms, -1 where
  // the kernel does not count it), and how late the frame loop woke from its sleeps in all (ms).
  double workerWaitMs = -1;
  double loopLateMs = 0;
};

class PlaybackTimingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Ready = StartRealAudio();
    Folder = test_support::MakeTempFolder("corvana-timing");
    ASSERT_FALSE(Folder.empty()) << "cannot make a temporary folder";
  }
  static void TearDownTestSuite() {
    ShutdownPlatform();
    test_support::RemoveTempFolder(Folder.string());
  }

  void SetUp() override {
    if (!Ready) GTEST_SKIP() << "no audio device on the dummy driver";
    ResetSettings();
    ResetPlayState();
    PlayHeader = PatternHeader{};
    PlayHeader.measureScale = 1.0;
    PlayHeader.bpm = 120.0;
    for (NoteRecord& note : NoteTable) note = NoteRecord{.kind = "-"};
    for (BpmChange& change : BpmTable) change = BpmChange{.bpm = -1.0};
    BpmTable[0] = BpmChange{120.0, 1.0, 2.0, 1.0, 0.0, 0.0};
    StartDelay = 0.5;  // a short lead-in keeps the test quick; the start rule does not depend on it
    LargestLoopLateMs = 0;
    Watch.Start(std::chrono::milliseconds(1), [] {});
  }
  void TearDown() override {
    Watch.Stop();
    if (Playing) StopPlayback();
    if (BgmSound > 0) DeleteSound(BgmSound);
    BgmSound = -1;
  }

  static void LoadMusic(int rate, int seconds = 12) {
    const std::string path = (Folder / ("music" + std::to_string(rate) + "_" + std::to_string(seconds) + ".wav")).string();
    ASSERT_TRUE(WriteMusicWav(path, rate, seconds));
    BgmSound = LoadSound(path, 3);
    ASSERT_GE(BgmSound, 0);
  }

  // The first demo music of the program folder (Ogg Vorbis, streamed from its file); "" when the
  // program folder was not built.
  static std::string DemoMusic() {
    const std::filesystem::path folder = std::filesystem::path(CORVANA_BINARY_DIR) / "app" / "patterns";
    std::error_code error;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == ".ogg") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
  }

  // Runs frames (clock update, then the viewer screen's music start) about 1 ms apart until the
  // music starts, checks that it started in the first frame whose counter reached StartTime, then
  // waits for the mixer's first sample.
  static StartFigures RunUntilMixed(int rate, int pressTime) {
    StartFigures out;
    int frames = 0;
    int startedAt = -1;
    long long framesAtStart = 0;
    double lateAtStart = 0;
    ThreadSchedule workerAtStart;
    while (MusicStarted == 0 && frames < 5000) {
      UpdatePlaybackClock();
      const ThreadSchedule workerBefore = ReadThreadSchedule(StreamWorkerThreadId());
      const int before = GetMilliseconds();
      StartMusicWhenDue();
      const int after = GetMilliseconds();
      if (MusicStarted) {
        framesAtStart = DeviceFramesMixedSoFar();
        lateAtStart = LoopLateTotalMs;
        workerAtStart = workerBefore;
        EXPECT_GE(after - StartTime, 0.0) << "started before its time";
        out.lateness = before - std::max<double>(StartTime, pressTime);
        startedAt = before;
      } else {
        EXPECT_LT(before - StartTime, 0.0) << "a frame at or after StartTime did not start it";
        SleepMs(1);
      }
      ++frames;
    }
    EXPECT_EQ(MusicStarted, 1);
    for (int waited = 0; FirstMixedTicks(BgmSound) < 0 && waited < 2000; ++waited) SleepMs(1);
    out.firstFrame = FirstMixedSourceFrame(BgmSound);
    out.expected = MusicStartSample > 0 ? static_cast<long long>(MusicStartSample) * rate / 44100 : 0;
    out.latency = FirstMixedTicks(BgmSound) - startedAt;
    out.callbackFrames = FirstMixedDeviceFrame(BgmSound) - framesAtStart;
    out.loopLateMs = LoopLateTotalMs - lateAtStart;
    const ThreadSchedule worker = ReadThreadSchedule(StreamWorkerThreadId()) - workerAtStart;
    if (worker.known) out.workerWaitMs = worker.waitMs;
    return out;
  }

  static inline bool Ready = false;
  static inline std::filesystem::path Folder;
};

double BufferMs() { return 1000.0 * AudioBufferFrames() / AudioDeviceRate(); }

// How the mixer serves a play: straight from memory in the callback, or through its stream
// worker, which must seek, decode or resample and fill a ring before the first sample can sound.
enum MixPath { DirectPlay, WorkerPlay };

// A direct play must sound in the first device callback that starts after the call, counted in
// device frames, so however late a busy machine runs that callback; its delay in ms is spread over
// 0 .. one buffer. Ticks are whole ms (one more ms), and the callbacks of a busy machine jitter by
// a buffer or more: the median must lie within one buffer. A play through the worker also waits
// for the worker's thread: its median may take up to three buffers, and no single play may let
// more than ten device buffers pass it over, plus the frames of the time that no program could make
// up for: the worker kept off a core while it started that play (where the kernel does not count
// it, the frame loop's lateness over the same window stands in), and the latest the frame loop or
// the watch thread woke in the same run.
void CheckAndReport(const char* what, int rate, MixPath path, std::vector<StartFigures> runs) {
  ASSERT_FALSE(runs.empty());
  const double harnessMs = LargestLoopLateMs + Watch.LargestLateMs();
  double maxLate = 0, sum = 0, mostOffCore = 0;
  long long mostFrames = 0;
  for (const StartFigures& r : runs) {
    EXPECT_GE(r.latency, 0);
    const double offCoreMs = r.workerWaitMs >= 0 ? r.workerWaitMs : r.loopLateMs;
    if (path == DirectPlay) {
      EXPECT_LE(r.callbackFrames, 0) << "a device callback passed the play over";
    } else {
      const double limit = 10.0 * AudioBufferFrames() + (harnessMs + offCoreMs) * AudioDeviceRate() / 1000.0;
      EXPECT_LE(r.callbackFrames, limit) << "device frames that passed the play over (" << r.latency
                                         << " ms); the worker was off a core " << offCoreMs << " ms";
    }
    maxLate = std::max(maxLate, r.lateness);
    mostFrames = std::max(mostFrames, r.callbackFrames);
    mostOffCore = std::max(mostOffCore, offCoreMs);
    sum += r.latency;
  }
  std::sort(runs.begin(), runs.end(),
            [](const StartFigures& a, const StartFigures& b) { return a.latency < b.latency; });
  const long long median = runs[runs.size() / 2].latency;
  EXPECT_LE(median, (path == DirectPlay ? 1 : 3) * BufferMs() + 1.0);
  std::printf("[timing] %s (%s), music %d Hz, device %d Hz, buffer %d frames (%.1f ms): started %.0f ms "
              "after due at most; play to first mixed sample: min %lld, median %lld, mean %.1f, "
              "max %lld ms over %zu plays; at most %.1f buffers passed a play over; harness woke up to "
              "%.2f ms late; the worker was off a core up to %.2f ms while a play started\n",
              what, path == DirectPlay ? "direct" : "through the worker", rate, AudioDeviceRate(), AudioBufferFrames(),
              BufferMs(), maxLate, runs.front().latency, median, sum / runs.size(), runs.back().latency, runs.size(),
              static_cast<double>(mostFrames) / AudioBufferFrames(), harnessMs, mostOffCore);
}

TEST_F(PlaybackTimingTest, MusicFromTheTopStartsOnTimeFromItsFirstFrame) {
  // 4 s at the device rate is held in memory and plays directly; 12 s streams through the worker.
  for (const auto& [rate, seconds] : {std::pair{44100, 4}, std::pair{44100, 12}, std::pair{48000, 12}}) {
    SCOPED_TRACE(rate);
    SCOPED_TRACE(seconds);
    LoadMusic(rate, seconds);
    std::vector<StartFigures> runs;
    for (int run = 0; run < 8; ++run) {
      const int press = GetMilliseconds();
      TogglePlay();
      ASSERT_EQ(Playing, 1);
      StartFigures r = RunUntilMixed(rate, press);
      EXPECT_EQ(r.firstFrame, 0);
      runs.push_back(r);
      TogglePlay();  // stop
      SleepMs(7 * run % 23);  // vary the phase against the device callback
    }
    CheckAndReport("from the top", rate, seconds == 4 ? DirectPlay : WorkerPlay, runs);
    DeleteSound(BgmSound);
    BgmSound = -1;
  }
}

TEST_F(PlaybackTimingTest, MusicFromAMeasureStartsAtTheMeasuresFrameOfItsOwnRate) {
  for (int rate : {44100, 48000, 22050}) {
    SCOPED_TRACE(rate);
    LoadMusic(rate);
    std::vector<StartFigures> runs;
    for (int measure = 2; measure <= 6; ++measure) {
      SelectedMeasure = measure;
      const int press = GetMilliseconds();
      PlayFromMeasure();
      ASSERT_EQ(Playing, 1);
      EXPECT_NEAR(MusicStartSample, (measure - 1) * 2 * 44100, 44100 / 1000 * 2);
      StartFigures r = RunUntilMixed(rate, press);
      EXPECT_EQ(r.firstFrame, r.expected);
      runs.push_back(r);
      TogglePlay();  // stop
      SleepMs(7 * measure % 23);
    }
    // The 12 s music streams through the worker.
    CheckAndReport("from a measure", rate, WorkerPlay, runs);
    DeleteSound(BgmSound);
    BgmSound = -1;
  }
}

// The real music path: a long Vorbis file that streams through the worker, from the top and from
// measures.
TEST_F(PlaybackTimingTest, StreamedMusicStartsOnTimeAtTheRightFrame) {
  const std::string path = DemoMusic();
  if (path.empty()) GTEST_SKIP() << "no demo music in the program folder";
  BgmSound = LoadSound(path, 3);
  ASSERT_GE(BgmSound, 0);
  const int rate = GetSoundFrequency(BgmSound);
  ASSERT_GT(rate, 0);
  std::vector<StartFigures> runs;
  for (int measure = 1; measure <= 6; ++measure) {
    SelectedMeasure = measure;
    const int press = GetMilliseconds();
    PlayFromMeasure();
    ASSERT_EQ(Playing, 1);
    StartFigures r = RunUntilMixed(rate, press);
    EXPECT_EQ(r.firstFrame, r.expected);
    runs.push_back(r);
    TogglePlay();  // stop
    SleepMs(7 * measure % 23);
  }
  CheckAndReport("streamed Vorbis, from the top and from measures", rate, WorkerPlay, runs);
}

}  // namespace
