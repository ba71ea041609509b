// Sound: load time of three-minute music files, and the mixer's CPU time per second of output with
// one streamed music and 12 overlapping claps. The files are generated into a temporary folder.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/sdl/sound_hooks.h"
#include "platform/sound.h"
#include "tests/sound/sound_fixtures.h"

namespace {

constexpr int Rate = 44100;
constexpr int MusicSeconds = 180;

// The generated files; made on first use, removed at exit.
struct SoundFiles {
  std::string folder = fixtures::MakeTempFolder("bench-sound");
  std::string vorbis, mp3, opus, clap;
  SoundFiles() {
    // A tone whose level wanders, so that the encoders have something to do.
    std::vector<float> music = fixtures::Tone(static_cast<std::int64_t>(MusicSeconds) * Rate, 2, Rate);
    for (std::size_t i = 0; i < music.size(); ++i) music[i] *= 0.5f + 0.5f * std::sin(i * 3e-6f);
    vorbis = folder + "/music.ogg";
    mp3 = folder + "/music.mp3";
    opus = folder + "/music.opus";
    fixtures::EncodeFile(vorbis, fixtures::CodecVorbis, Rate, 2, music, 160000);
    fixtures::EncodeFile(mp3, fixtures::CodecMp3, Rate, 2, music, 192000);
    std::vector<float> music48 = fixtures::Tone(static_cast<std::int64_t>(MusicSeconds) * 48000, 2, 48000);
    fixtures::EncodeFile(opus, fixtures::CodecOpus, 48000, 2, music48, 128000);
    // A one-second decaying noise burst.
    std::vector<float> burst(2 * Rate);
    unsigned state = 1;
    for (int i = 0; i < Rate; ++i) {
      state = state * 1103515245u + 12345u;
      const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
      burst[2 * i] = burst[2 * i + 1] = noise * std::exp(-i / 8000.0f) * 0.3f;
    }
    clap = folder + "/clap.wav";
    fixtures::WriteWav(clap, Rate, 2, fixtures::WavS16, burst);
  }
  ~SoundFiles() { std::filesystem::remove_all(folder); }
};

const SoundFiles& Files() {
  static SoundFiles files;
  return files;
}

double CpuSeconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// LoadSound and DeleteSound of a three-minute music file (arg: 0 Vorbis, 1 MP3, 2 Opus).
void BM_LoadMusic(benchmark::State& state) {
  const SoundFiles& files = Files();
  const std::string& path = state.range(0) == 0 ? files.vorbis : state.range(0) == 1 ? files.mp3 : files.opus;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartAudio();
  for (auto _ : state) {
    const int sound = LoadSound(path, 3);
    if (sound < 0) state.SkipWithError("load failed");
    DeleteSound(sound);
  }
  StopAudio();
  state.SetLabel(state.range(0) == 0 ? "vorbis" : state.range(0) == 1 ? "mp3" : "opus");
}
BENCHMARK(BM_LoadMusic)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One iteration mixes one second of output in device buffers: the music streamed by the worker
// (arg: 0 Vorbis at the device rate, 2 Opus resampled from 48000) and 12 claps (four handles of
// three buffers, restarted every second). The reported time is the mixer thread's CPU time; the
// counter worker_ms is the CPU time of the other threads (the stream worker) for that second.
void BM_MixMusicAnd12Claps(benchmark::State& state) {
  const SoundFiles& files = Files();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartAudio();
  PauseAudioDevice(1);
  const int frames = AudioBufferFrames();
  const int music = LoadSound(state.range(0) == 0 ? files.vorbis : files.opus, 3);
  int claps[4];
  for (int& clap : claps) clap = LoadSound(files.clap, 3);
  PlaySoundHandle(music, 1);
  std::vector<float> out(2 * frames);
  double workerSeconds = 0;
  for (auto _ : state) {
    double mixSeconds = 0;
    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int clap : claps)
      for (int i = 0; i < 3; ++i) PlaySoundHandle(clap, 1);
    for (int mixed = 0; mixed < AudioDeviceRate(); mixed += frames) {
      // Never run ahead of the worker: the mixer would then mix less than it does in real time.
      for (int wait = 0; wait < 2000 && StreamedFramesReady(music) < frames; ++wait)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      MixForTest(out.data(), frames);
      mixSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
      benchmark::DoNotOptimize(out.data());
    }
    const double processSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    workerSeconds += processSeconds - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
    state.SetIterationTime(mixSeconds);
  }
  state.counters["worker_ms"] = benchmark::Counter(workerSeconds * 1000.0 / state.iterations());
  state.SetLabel(state.range(0) == 0 ? "vorbis music" : "opus music, resampled");
  StopAudio();
}
BENCHMARK(BM_MixMusicAnd12Claps)->Arg(0)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
