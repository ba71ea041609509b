// WAV files through LoadSound on the real backend: long ones stream with memory independent of
// their length, a data chunk that claims more than the file holds is read as what it holds, and
// files that would cost too much to decode are refused with a log line.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sound_hooks.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "tests/sound/played_loudness.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/wav_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/peak_resident.h"
#include "tests/support/cpu_clock.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int Rate = 44100;
constexpr int LongSeconds = 30 * 60;

using test_support::ThreadCpuSeconds;

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

void PutLe(Bytes* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Offset of the first chunk `tag` after the RIFF header; 0 when there is none.
std::size_t FindChunk(const Bytes& file, const char* tag) {
  for (std::size_t at = 12; at + 8 <= file.size();) {
    if (std::memcmp(&file[at], tag, 4) == 0) return at;
    const std::uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | static_cast<std::uint32_t>(file[at + 7]) << 24;
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Writes the WAV file `head` (a file whose data chunk is last) with its data chunk `repeats` times
// over, the sizes (and the fact chunk's frame count, scaled) made to match; false on failure.
bool WriteRepeated(const std::string& path, Bytes head, int repeats) {
  const std::size_t data = FindChunk(head, "data");
  if (data == 0) return false;
  const Bytes body(head.begin() + static_cast<std::ptrdiff_t>(data + 8), head.end());
  head.resize(data + 8);
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(body.size()) * repeats;
  PutLe(&head, 4, static_cast<std::uint32_t>(head.size() - 8 + dataBytes));
  PutLe(&head, data + 4, static_cast<std::uint32_t>(dataBytes));
  if (const std::size_t fact = FindChunk(head, "fact")) {
    const std::uint32_t frames = head[fact + 8] | head[fact + 9] << 8 | head[fact + 10] << 16 | static_cast<std::uint32_t>(head[fact + 11]) << 24;
    PutLe(&head, fact + 8, static_cast<std::uint32_t>(static_cast<std::uint64_t>(frames) * repeats));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool good = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  for (int i = 0; i < repeats && good; ++i) good = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  return std::fclose(f) == 0 && good;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real backend in a folder of its own (SDL's dummy drivers), log on, device paused so that
// MixForTest pulls the mix.
class WavLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder = fixtures::MakeTempFolder("wav-load");
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  void TearDown() override {
    if (started) ShutdownPlatform();
    EXPECT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
  }
  void Start() {
    SetLogOutput(1);
    ASSERT_EQ(InitializePlatform(), 0);
    started = true;
    ASSERT_EQ(AudioDeviceOpen(), 1);
    ASSERT_EQ(AudioDeviceRate(), Rate);
    PauseAudioDevice(1);
  }
  std::string LogLineOf(const std::string& path) const {
    std::ifstream in(folder + "/log.txt");
    for (std::string line; std::getline(in, line);)
      if (line.find(path) != std::string::npos) return line;
    return "";
  }

  std::string folder;
  char previous[4096] = {};
  bool started = false;
};

// One second of the tone (997 cycles: it repeats seamlessly) as 8-bit mono, or ten as IMA ADPCM
// written by libsndfile; each made 30 minutes long by repeating its data.
bool WriteLongU8(const std::string& path) {
  std::vector<double> second(Rate);
  for (int i = 0; i < Rate; ++i) second[i] = fixtures::ToneSample(i, 0, Rate);
  return WriteRepeated(path, wavbytes::Wav({wavbytes::Pcm, 8, 1, Rate}, second), LongSeconds);
}
bool WriteLongIma(const std::string& path) {
  SF_INFO info = {};
  info.samplerate = Rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const std::vector<float> tone = fixtures::Tone(10 * Rate, 1, Rate);
  sf_writef_float(file, tone.data(), 10 * Rate);
  sf_close(file);
  return WriteRepeated(path, ReadFile(path), LongSeconds / 10);
}

struct LongCase {
  const char* name;
  bool (*write)(const std::string& path);
};

const LongCase LongCases[] = {
    {"30 minutes of 8-bit mono", WriteLongU8},
    {"30 minutes of IMA ADPCM mono", WriteLongIma},
};

class WavLongTest : public WavLoadTest, public ::testing::WithParamInterface<LongCase> {};

// Decoded whole, either file would take 600 MB or more (stereo float at 44100 Hz).
TEST_P(WavLongTest, StreamsInBoundedMemory) {
  const std::string path = folder + "/long.wav";
  ASSERT_TRUE(GetParam().write(path));
  Start();
  ASSERT_TRUE(test_support::ResetPeakResident());
  const long startKb = test_support::PeakResidentKb();
  const double cpu = ThreadCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  const int sound = LoadSound(path, 3);
  const double loadCpu = ThreadCpuSeconds() - cpu;
  const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  ASSERT_GE(sound, 0);
  bool direct = true;
  EXPECT_GT(fixtures::PlayedLoudness(sound, &direct), 0.3);  // the tone at half scale: an RMS of 0.35
  EXPECT_FALSE(direct);
  const long grownKb = test_support::PeakResidentKb() - startKb;
  EXPECT_LT(grownKb, 32 * 1024);
  EXPECT_LT(loadCpu, 0.25);
  RecordProperty("load_cpu_ms", static_cast<int>(loadCpu * 1000));
  RecordProperty("peak_resident_growth_kb", static_cast<int>(grownKb));
  std::printf("%s: %ld MB file, load %.1f ms CPU (%.1f ms), peak resident +%ld kB\n", GetParam().name,
              static_cast<long>(std::filesystem::file_size(path) >> 20), loadCpu * 1000, loadMs, grownKb);
  DeleteSound(sound);
}

INSTANTIATE_TEST_SUITE_P(Files, WavLongTest, ::testing::ValuesIn(LongCases), test_support::CaseName());

// A data chunk that claims 4 GB and holds half a second. Run in a child whose address space is
// limited to 1 GB more than it has, so that an allocation of the claimed size fails even where
// it would be lazy and never resident: the file loads, is held in memory as the half second it
// holds, and plays.
TEST_F(WavLoadTest, DataChunkClaimingFourGigabytes) {
  const std::string path = folder + "/claims.wav";
  std::vector<double> half(Rate);  // half a second of stereo
  for (int i = 0; i < Rate; ++i) half[i] = fixtures::ToneSample(i / 2, i % 2, Rate);
  ASSERT_TRUE(WriteFile(path, wavbytes::Wav({wavbytes::Pcm, 16, 2, Rate}, half, 0xFFFFFFFF)));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit = {static_cast<rlim_t>(StatusKb("VmSize:") + 1024 * 1024) * 1024,
                          static_cast<rlim_t>(StatusKb("VmSize:") + 1024 * 1024) * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    SetLogOutput(1);
    if (InitializePlatform() != 0 || !AudioDeviceOpen() || AudioDeviceRate() != Rate) _exit(11);
    PauseAudioDevice(1);
    const long peakKb = StatusKb("VmPeak:");
    const int sound = LoadSound(path, 3);
    if (sound < 0) _exit(12);
    bool direct = false;
    const double loudness = fixtures::PlayedLoudness(sound, &direct);
    std::printf("load and play: VmPeak +%ld kB\n", StatusKb("VmPeak:") - peakKb);
    std::fflush(stdout);
    if (!direct) _exit(13);  // streamed: the claim was taken for the file's length
    if (loudness < 0.3) _exit(14);
    ShutdownPlatform();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  // 12: not loaded; 13: streamed as if it were 4 GB long; 14: silent.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Files whose decode would cost more than the limit of samples a second, or that have more
// channels than a fold to stereo takes, are refused with a log line; one within plays.
struct CostCase {
  const char* name;
  int channels;
  int rate;
  const char* logText;  // "" for a file that plays
};

const CostCase CostCases[] = {
    {"1024 channels at 8 kHz", 1024, 8000, "refused: 1024 channels, more than 256"},
    {"257 channels at 8 kHz", 257, 8000, "refused: 257 channels, more than 256"},
    {"64 channels at 384 kHz", 64, 384000, "refused: 64 channels at 384000 Hz, more than 12288000 samples a second"},
    {"256 channels at 96 kHz", 256, 96000, "refused: 256 channels at 96000 Hz, more than 12288000 samples a second"},
    {"32 channels at 384 kHz", 32, 384000, ""},
    {"256 channels at 48 kHz", 256, 48000, ""},
};

class WavCostTest : public WavLoadTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(WavCostTest, RefusedOrPlays) {
  const CostCase& c = GetParam();
  // The tone in the first two channels (front left and right): a second of it for a file that
  // plays, decoded into memory at load on this thread.
  const int frames = *c.logText ? c.rate / 10 : c.rate;
  std::vector<double> samples(static_cast<std::size_t>(frames) * c.channels, 0.0);
  for (int i = 0; i < frames; ++i)
    for (int ch = 0; ch < 2; ++ch) samples[static_cast<std::size_t>(i) * c.channels + ch] = fixtures::ToneSample(i, ch, c.rate);
  const std::string path = folder + "/cost.wav";
  ASSERT_TRUE(WriteFile(path, wavbytes::Wav({wavbytes::Pcm, 8, c.channels, c.rate}, samples)));
  Start();
  const double cpu = ThreadCpuSeconds();
  const int sound = LoadSound(path, 1);
  const double loadCpu = ThreadCpuSeconds() - cpu;
  if (*c.logText) {
    EXPECT_EQ(sound, -1);
    EXPECT_NE(LogLineOf(path).find(c.logText), std::string::npos) << LogLineOf(path);
  } else {
    EXPECT_GE(sound, 0);
    EXPECT_EQ(LogLineOf(path), "");
    // Decoded and resampled to the device rate: about 35 ms alone, up to 0.5 s seen on a busy
    // machine (page faults of the resampled copy count too). A file held in memory has at most
    // 6 s of this.
    EXPECT_LT(loadCpu, 1.0);
    std::printf("%s: one second loads in %.1f ms CPU\n", c.name, loadCpu * 1000);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, WavCostTest, ::testing::ValuesIn(CostCases), test_support::CaseName());

}  // namespace
