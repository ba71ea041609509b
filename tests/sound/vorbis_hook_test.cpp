// The Vorbis setup check sits in front of libvorbis only while the process resolves
// vorbis_synthesis_headerin to the program's own and that one finds the library's behind it; when
// either fails, the first Vorbis open logs why, once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/codec.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/vorbis_setup.h"
#include "platform/system.h"
#include "tests/sound/sound_fixtures.h"

namespace {

// The program's own vorbis_synthesis_headerin; the tests compare each lookup against this address
// to tell the program's check from the library's.
const void* Ours() { return reinterpret_cast<const void*>(&vorbis_synthesis_headerin); }

TEST(VorbisHookTest, ProcessResolvesTheProgramsHeaderCheck) {
  // RTLD_DEFAULT gives the first definition in the process's search order and RTLD_NEXT the next
  // one after this object, so the program's check must come first and libvorbis behind it.
  const void* resolved = dlsym(RTLD_DEFAULT, "vorbis_synthesis_headerin");
  const void* library = dlsym(RTLD_NEXT, "vorbis_synthesis_headerin");
  EXPECT_EQ(resolved, Ours());
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library, Ours());
  // dladdr names the shared object that holds the library function, so the test can check it is
  // libvorbis.
  Dl_info where{};
  ASSERT_NE(dladdr(library, &where), 0);
  EXPECT_NE(std::string(where.dli_fname).find("libvorbis"), std::string::npos) << where.dli_fname;
  // An empty string means the pair is accepted with no fault.
  EXPECT_EQ(VorbisHookFault(resolved, library), "");
}

TEST(VorbisHookTest, FaultsNameTheirCause) {
  const void* library = dlsym(RTLD_NEXT, "vorbis_synthesis_headerin");
  // Passing the library function as the resolved one models a process that bypasses the program's
  // check; the message must name where it resolves and point to hidden visibility.
  const std::string bypassed = VorbisHookFault(library, library);
  EXPECT_NE(bypassed.find("resolves to"), std::string::npos) << bypassed;
  EXPECT_NE(bypassed.find("libvorbis"), std::string::npos) << bypassed;
  EXPECT_NE(bypassed.find("hidden visibility"), std::string::npos) << bypassed;
  // A null library and a library lookup that returns the program's own function both count as
  // finding no library.
  EXPECT_NE(VorbisHookFault(Ours(), nullptr).find("finds no library"), std::string::npos);
  EXPECT_NE(VorbisHookFault(Ours(), Ours()).find("finds no library"), std::string::npos);
}

// What the fake lookup gives for RTLD_NEXT and RTLD_DEFAULT; set by each case.
void* FakeNext = nullptr;
void* FakeDefault = nullptr;
// Replaces dlsym through VorbisLookupSymbol and answers by handle alone, so each case picks both
// results.
void* FakeLookup(void* handle, const char*) { return handle == RTLD_NEXT ? FakeNext : FakeDefault; }

class VorbisHookLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third argument 0 keeps a video driver already set, while the audio driver is always
    // forced to dummy.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    folder = fixtures::MakeTempFolder("vorbis-hook");
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // OpenThriceAndLog reads log.txt from this folder, so the chdir comes before logging and the
    // platform start.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SetLogOutput(1);
    ASSERT_EQ(InitializePlatform(), 0);
    music = folder + "/music.ogg";
    ASSERT_EQ(fixtures::EncodeFile(music, fixtures::CodecVorbis, 44100, 2, fixtures::Tone(4410, 2, 44100), 64000), "");
  }
  void TearDown() override {
    // Restoring dlsym and resetting the check keeps one case's fake lookup out of the next.
    VorbisLookupSymbol = dlsym;
    ResetVorbisHookCheck();
    ShutdownPlatform();
    EXPECT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
  }

  // Opens the music file three times; the log lines that name the header check.
  std::string OpenThriceAndLog() {
    // The reset lets the check run again on the first open; three opens show whether a fault is
    // logged once or each time.
    ResetVorbisHookCheck();
    for (int i = 0; i < 3; ++i) {
      SoundDecoder decoder;
      if (OpenSoundFile(music, &decoder) == 0) CloseSoundDecoder(&decoder);
    }
    std::ifstream in(folder + "/log.txt");
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.find("vorbis_synthesis_headerin") != std::string::npos) lines += line + "\n";
    return lines;
  }

  static int Count(const std::string& text, const std::string& what) {
    int count = 0;
    // Searching again from at + 1 counts overlapping matches as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  std::string folder, music;
  char previous[4096] = {};
};

TEST_F(VorbisHookLogTest, NothingLoggedWhenTheCheckIsInPlace) {
  EXPECT_EQ(OpenThriceAndLog(), "");
}

TEST_F(VorbisHookLogTest, NoLibraryFunctionLoggedOnce) {
  FakeNext = nullptr;
  // The process resolves to the program's check but nothing sits behind it.
  FakeDefault = const_cast<void*>(Ours());
  VorbisLookupSymbol = FakeLookup;
  const std::string log = OpenThriceAndLog();
  EXPECT_EQ(Count(log, "Sound: the Vorbis header check finds no library"), 1) << log;
}

TEST_F(VorbisHookLogTest, CheckNotExportedLoggedOnce) {
  FakeNext = dlsym(RTLD_NEXT, "vorbis_synthesis_headerin");
  // Both lookups give the library function, as when the program's check is not exported.
  FakeDefault = FakeNext;
  VorbisLookupSymbol = FakeLookup;
  const std::string log = OpenThriceAndLog();
  EXPECT_EQ(Count(log, "Sound: vorbis_synthesis_headerin resolves to "), 1) << log;
  EXPECT_EQ(Count(log, "libvorbis.so"), 1) << log;
}

}  // namespace
