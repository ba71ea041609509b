// Hostile music files, one row per kind: each is refused with a log line naming it and why, or
// loads and plays with its memory bounded, and the process stays within a few hundred MB.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sound_hooks.h"
#include "platform/sdl/vorbis_setup.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "tests/sound/handmade_vorbis.h"
#include "tests/sound/hostile_music_files.h"
#include "tests/sound/played_loudness.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/peak_resident.h"
#include "tests/support/cpu_clock.h"

namespace {

using hostile::Bytes;
using hostile::OggFile;

// Legal files the hostile ones are made from, encoded once for the suite.
struct BaseFiles {
  std::string folder;
  OggFile vorbis1s;  // 1 s: decoded into memory at load
  OggFile vorbis6s;  // 6 s: streamed
  OggFile opus1s;
  std::string mp3Path;  // 1 s
  std::string vorbis6sPath;
};
BaseFiles Base;

constexpr int Rate = 44100;
// Repeats of a one-second file in the files that claim one second: 20 minutes, over 400 MB if
// they were decoded whole.
constexpr int LongRepeats = 1200;

std::int64_t LastGranule(const OggFile& file) {
  std::int64_t granule = 0;
  std::memcpy(&granule, file.audioPages.back().data() + 6, 8);
  return granule;
}

OggFile WithBooks(OggFile file, int count, int bits) {
  file.headers[2] = hostile::AddCodebooks(file.headers[2], count, bits);
  return file;
}

int BaseBooks() { return Base.vorbis1s.headers[2][7] + 1; }

Bytes HugeBookShort() { return hostile::BuildOgg(WithBooks(Base.vorbis1s, 1, 23), 1, 1, -1); }
Bytes HugeBookLong() { return hostile::BuildOgg(WithBooks(Base.vorbis6s, 1, 23), 1, 1, -1); }
Bytes ManyLargeBooks() { return hostile::BuildOgg(WithBooks(Base.vorbis1s, 256 - BaseBooks(), 19), 1, 1, -1); }
Bytes ManyBooksWithinEntries() {
  return hostile::BuildOgg(WithBooks(Base.vorbis1s, 256 - BaseBooks(), 16), 1, 1, -1);
}
// Links each within one header's limit (14 books of 65535 entries), together over the file's.
Bytes ChainedLinks() {
  Bytes file;
  const OggFile link = WithBooks(Base.vorbis1s, 14, 16);
  for (int serial = 1; serial <= 19; ++serial) {
    const Bytes part = hostile::BuildOgg(link, serial, 1, -1);
    file.insert(file.end(), part.begin(), part.end());
  }
  return file;
}
Bytes SmallExtraBooks() { return hostile::BuildOgg(WithBooks(Base.vorbis1s, 2, 8), 1, 1, -1); }
Bytes VorbisClaimingOneSecond() {
  return hostile::BuildOgg(Base.vorbis1s, 1, LongRepeats, LastGranule(Base.vorbis1s));
}
Bytes OpusClaimingOneSecond() { return hostile::BuildOgg(Base.opus1s, 1, LongRepeats, LastGranule(Base.opus1s)); }
Bytes Mp3ClaimingThreeFrames() { return hostile::Mp3WithXingFrames(Base.mp3Path, LongRepeats, 3); }
// A WAV file whose data chunk claims 4 GB and holds half a second.
Bytes WavClaimingFourGigabytes() {
  const std::string path = Base.folder + "/half.wav";
  fixtures::WriteWav(path, Rate, 2, fixtures::WavS16, fixtures::Tone(Rate / 2, 2, Rate));
  Bytes file = hostile::ReadBytes(path);
  for (int i = 0; i < 4; ++i) file[40 + i] = 0xFF;
  return file;
}

// Handmade Vorbis whose decoding costs far more than its bits: many channels at high rates, floor 0
// of the largest order (5 s of each is decoded at load; a minute streams), and a chain of links
// whose setups each declare the most floors, residues, mappings and modes. Beside them, legal
// files at the bounds (7.1 at 192 kHz is held short: its resampling to the device rate at load
// costs more than its decoding).
Bytes VorbisOfShape(int channels, long rate, int floorType, double seconds) {
  handmade::VorbisShape shape;
  shape.channels = channels, shape.rate = rate, shape.floorType = floorType, shape.seconds = seconds;
  return handmade::VorbisLink(shape, 1);
}
Bytes Floor0ManyChannels() { return VorbisOfShape(255, 44100, 0, 5); }
Bytes Floor0ManyChannelsHighRate() { return VorbisOfShape(255, 384000, 0, 5); }
Bytes Floor0SevenOneAt192k() { return VorbisOfShape(8, 192000, 0, 5); }
Bytes Floor0Stereo() { return VorbisOfShape(2, 48000, 0, 5); }
Bytes Floor1ManyChannelsHighRate() { return VorbisOfShape(255, 384000, 1, 5); }
Bytes Floor1ManyChannelsHighRateStreamed() { return VorbisOfShape(255, 384000, 1, 60); }
Bytes Floor1SevenOneAt192k() { return VorbisOfShape(8, 192000, 1, 2); }
Bytes ChainOfLargestSetups(int links) {
  handmade::VorbisShape shape;
  shape.seconds = 0.01;
  shape.floors = shape.residues = shape.mappings = shape.modes = 64;
  Bytes file;
  for (int serial = 1; serial <= links; ++serial) {
    const Bytes link = handmade::VorbisLink(shape, serial);
    file.insert(file.end(), link.begin(), link.end());
  }
  return file;
}
// A second link at 1 Hz: 20000 frames of it would be 10 hours at the first link's rate.
Bytes ChainWithOneHertzLink() {
  Bytes file = VorbisOfShape(2, 44100, 1, 1);
  handmade::VorbisShape slow;
  slow.rate = 1;
  slow.seconds = 20000;
  const Bytes link = handmade::VorbisLink(slow, 2);
  file.insert(file.end(), link.begin(), link.end());
  return file;
}
// A second link whose setup header libvorbis refuses: libvorbisfile would lose the first link's.
Bytes ChainWithBrokenSecondLink() {
  Bytes file = VorbisOfShape(2, 44100, 1, 1);
  handmade::VorbisShape broken;
  broken.setupFramed = false;
  const Bytes link = handmade::VorbisLink(broken, 2);
  file.insert(file.end(), link.begin(), link.end());
  return file;
}
// A book libvorbis cannot build: left zeroed, it makes a later decode start divide by zero.
Bytes BookOfNoWholeCode() {
  handmade::VorbisShape shape;
  shape.wholeCode = false;
  return handmade::VorbisLink(shape, 1);
}
Bytes Chain2500LargestSetups() { return ChainOfLargestSetups(2500); }
Bytes Chain25LargestSetups() { return ChainOfLargestSetups(25); }

enum class Outcome {
  Refused,  // LoadSound gives -1
  Plays,    // loads and plays the tone
  Loads,    // loads (a handmade file, silent)
};

struct HostileCase {
  const char* name;
  Bytes (*make)();
  Outcome outcome;
  const char* logText;  // in the log line that names the file; "" when nothing is logged
};

const HostileCase Cases[] = {
    {"vorbis book of 2^23 entries decoded at load", HugeBookShort, Outcome::Refused, "declares 8388607 entries"},
    {"vorbis book of 2^23 entries streamed", HugeBookLong, Outcome::Refused, "declares 8388607 entries"},
    {"vorbis with 256 books of 2^19 entries", ManyLargeBooks, Outcome::Refused, "declares 524287 entries"},
    {"vorbis with 256 books of 2^16 entries", ManyBooksWithinEntries, Outcome::Refused,
     "the codebooks of one setup header need more than"},
    {"chained vorbis links whose codebooks pass the file's setup budget", ChainedLinks, Outcome::Refused,
     "the setups of the file's links need more than"},
    {"vorbis with two small extra books", SmallExtraBooks, Outcome::Plays, ""},
    {"vorbis of 20 minutes claiming 1 s", VorbisClaimingOneSecond, Outcome::Plays, "runs past the length it declares"},
    {"opus of 20 minutes claiming 1 s", OpusClaimingOneSecond, Outcome::Plays, "runs past the length it declares"},
    {"mp3 of 20 minutes whose xing header says 3 frames", Mp3ClaimingThreeFrames, Outcome::Plays,
     "runs past the length it declares"},
    {"wav whose data chunk claims 4 GB", WavClaimingFourGigabytes, Outcome::Plays, ""},
    {"vorbis floor 0 of order 255 on 255 channels", Floor0ManyChannels, Outcome::Refused,
     "255 channels at 44100 Hz are more than"},
    {"vorbis floor 0 of order 255 on 255 channels at 384 kHz", Floor0ManyChannelsHighRate, Outcome::Refused,
     "255 channels at 384000 Hz are more than"},
    {"vorbis floor 0 of order 255 on 8 channels at 192 kHz", Floor0SevenOneAt192k, Outcome::Refused,
     "floor 0 of order 255 on 8 channels at 192000 Hz is more than"},
    {"vorbis floor 0 of order 255 in stereo", Floor0Stereo, Outcome::Loads, ""},
    {"vorbis floor 1 on 255 channels at 384 kHz", Floor1ManyChannelsHighRate, Outcome::Refused,
     "255 channels at 384000 Hz are more than"},
    {"vorbis floor 1 on 255 channels at 384 kHz streamed", Floor1ManyChannelsHighRateStreamed, Outcome::Refused,
     "255 channels at 384000 Hz are more than"},
    {"vorbis floor 1 on 8 channels at 192 kHz", Floor1SevenOneAt192k, Outcome::Loads, ""},
    {"chained vorbis of 2500 links of the largest setups", Chain2500LargestSetups, Outcome::Refused,
     "the setups of the file's links need more than 16 MB"},
    {"chained vorbis of 25 links of the largest setups", Chain25LargestSetups, Outcome::Loads, ""},
    {"chained vorbis whose second link is at 1 Hz", ChainWithOneHertzLink, Outcome::Refused,
     "link 1 has a rate of 1 Hz"},
    {"chained vorbis whose second link's setup header is broken", ChainWithBrokenSecondLink, Outcome::Refused,
     "the headers of link 1 do not decode"},
    {"vorbis book whose code lengths leave code space unused", BookOfNoWholeCode, Outcome::Refused,
     "codebook 0 has code lengths that make no whole prefix code"},
};

// CPU a load may take: about a second; the sanitizers slow the program's own code and its
// allocations about threefold (the libraries' decoding runs at full speed).
#if defined(__SANITIZE_ADDRESS__)
constexpr double LoadCpuSeconds = 3.0;
#else
constexpr double LoadCpuSeconds = 1.0;
#endif

// CPU time of the calling thread, in seconds.
using test_support::ThreadCpuSeconds;

// Each test runs the real backend (SDL's dummy drivers) in a folder of its own, with the log on
// and the device paused, so that MixForTest pulls the mix.
class HostileMusicBase : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    Base.folder = fixtures::MakeTempFolder("hostile-music-base");
    const std::string vorbis1 = Base.folder + "/base1.ogg";
    Base.vorbis6sPath = Base.folder + "/base6.ogg";
    const std::string opus1 = Base.folder + "/base1.opus";
    Base.mp3Path = Base.folder + "/base1.mp3";
    const auto tone = [](int frames, int rate) { return fixtures::Tone(frames, 2, rate); };
    ASSERT_EQ(fixtures::EncodeFile(vorbis1, fixtures::CodecVorbis, Rate, 2, tone(Rate, Rate), 64000), "");
    ASSERT_EQ(fixtures::EncodeFile(Base.vorbis6sPath, fixtures::CodecVorbis, Rate, 2, tone(6 * Rate, Rate), 64000), "");
    ASSERT_EQ(fixtures::EncodeFile(opus1, fixtures::CodecOpus, 48000, 2, tone(48000, 48000), 64000), "");
    ASSERT_EQ(fixtures::EncodeFile(Base.mp3Path, fixtures::CodecMp3, Rate, 2, tone(Rate, Rate), 64000), "");
    Base.vorbis1s = hostile::ReadOgg(vorbis1, 3);
    Base.vorbis6s = hostile::ReadOgg(Base.vorbis6sPath, 3);
    Base.opus1s = hostile::ReadOgg(opus1, 2);
    ASSERT_FALSE(Base.vorbis1s.headers.empty());
    ASSERT_FALSE(Base.vorbis6s.headers.empty());
    ASSERT_FALSE(Base.opus1s.headers.empty());
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Base.folder); }

 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder = fixtures::MakeTempFolder("hostile-music");
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SetLogOutput(1);
    ASSERT_EQ(InitializePlatform(), 0);
    ASSERT_EQ(AudioDeviceOpen(), 1);
    PauseAudioDevice(1);
  }
  void TearDown() override {
    ShutdownPlatform();
    EXPECT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
  }

  std::string Log() const {
    std::ifstream in(folder + "/log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The log line that names `path`, or "".
  std::string LogLineOf(const std::string& path) const {
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);)
      if (line.find(path) != std::string::npos) return line;
    return "";
  }

  std::string folder;
  char previous[4096] = {};
};

class HostileMusicTest : public HostileMusicBase, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileMusicTest, RefusedOrBounded) {
  const HostileCase& c = GetParam();
  const std::string path = folder + "/music";
  const Bytes bytes = c.make();
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(hostile::WriteBytes(path, bytes));
  ASSERT_TRUE(test_support::ResetPeakResident());
  const long startKb = test_support::PeakResidentKb();

  const double startCpu = ThreadCpuSeconds();
  const int sound = LoadSound(path, 3);
  EXPECT_LT(ThreadCpuSeconds() - startCpu, LoadCpuSeconds);
  if (c.outcome == Outcome::Refused) {
    EXPECT_EQ(sound, -1);
  } else if (c.outcome == Outcome::Loads) {
    ASSERT_GE(sound, 0);
    DeleteSound(sound);
  } else {
    ASSERT_GE(sound, 0);
    // The tone is at half scale: an RMS of about 0.35.
    EXPECT_GT(fixtures::PlayedLoudness(sound), 0.2);
    DeleteSound(sound);
  }
  EXPECT_LT(test_support::PeakResidentKb() - startKb, 256 * 1024);
  const std::string line = LogLineOf(path);
  if (*c.logText) EXPECT_NE(line.find(c.logText), std::string::npos) << Log();
  else EXPECT_EQ(line, "") << Log();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMusicTest, ::testing::ValuesIn(Cases), test_support::CaseName());

// A file swapped for a hostile one after its load is refused on the stream worker, which opens the
// file anew for a second play at once: that play ends at once, and the worker goes on.
using HostileStreamTest = HostileMusicBase;

TEST_F(HostileStreamTest, WorkerRefusesASwappedFile) {
  const std::string path = folder + "/music";
  std::filesystem::copy_file(Base.vorbis6sPath, path);
  const int sound = LoadSound(path, 3);
  ASSERT_GE(sound, 0);
  ASSERT_TRUE(hostile::WriteBytes(path, HugeBookLong()));
  EXPECT_GT(fixtures::PlayedLoudness(sound), 0.2);  // the first play buffer reads the file opened at load
  ASSERT_EQ(PlaySoundHandle(sound, 1), 0);  // the second one opens the file on the worker
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!StreamReachedEnd(sound) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(StreamReachedEnd(sound), 1);
  EXPECT_NE(LogLineOf(path).find("declares 8388607 entries"), std::string::npos) << Log();
  DeleteSound(sound);
}

// The load reads every link's setup header before libvorbisfile does; libvorbisfile's own reads
// (which may find pages the first reading did not) go through the same check on their way to
// libvorbis, so opening a hostile file with libvorbisfile directly fails without building its books.
TEST_F(HostileStreamTest, LibvorbisfileMeetsTheCheckItself) {
  const std::string path = folder + "/music";
  ASSERT_TRUE(hostile::WriteBytes(path, HugeBookShort()));
  OggVorbis_File file;
  BeginVorbisOpen();
  const int opened = ov_fopen(path.c_str(), &file);
  EXPECT_NE(EndVorbisOpen().find("declares 8388607 entries"), std::string::npos);
  ASSERT_NE(opened, 0);
}

}  // namespace
