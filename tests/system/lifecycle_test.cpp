// Life cycle on the real backend, headless: initialise, pump, quit, shut down; the counter.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/system.h"

namespace {

// Over a 20 ms sleep the difference must be at least 19 ms, leaving room for the counter's
// whole-millisecond steps, and under 1000 ms, which catches a wrong unit.
TEST(Clock, CounterIsMonotonicAndFitsIn31Bits) {
  int first = GetMilliseconds();
  SDL_Delay(20);
  int second = GetMilliseconds();
  EXPECT_GE(first, 0);
  EXPECT_GE(second - first, 19);
  EXPECT_LT(second - first, 1000);
}

// ProcessMessages returns 0 while running and nonzero once SDL_QUIT has been seen, then keeps
// returning nonzero on later calls.
TEST(Lifecycle, QuitEventIsReportedAndStays) {
  SetLogOutput(0);
  SetScreenMode(320, 180, 32, 60);
  ASSERT_EQ(InitializePlatform(), 0);
  EXPECT_EQ(ProcessMessages(), 0);
  unsigned char keys[KeyStateCount];
  ReadKeyStates(keys);
  int down = 0;
  for (unsigned char k : keys) down += k;
  EXPECT_EQ(down, 0) << "no key is down on a headless start";
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_NE(ProcessMessages(), 0);
  EXPECT_NE(ProcessMessages(), 0) << "a closed window stays closed";
  ShutdownPlatform();
  ShutdownPlatform();  // a second shut-down does nothing
}

TEST(Lifecycle, FailedInitialisationReturnsMinusOneWithAReason) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  std::string saved = old ? old : "";
  // An unknown video driver makes initialisation fail; the old value is put back right after the
  // call, before any check, so later tests see the environment unchanged.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  int result = InitializePlatform();
  std::string err = testing::internal::GetCapturedStderr();
  if (old) setenv("SDL_VIDEODRIVER", saved.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(result, -1);
  EXPECT_NE(err.find("cannot open the display"), std::string::npos) << err;
  // Even after a failed start, ProcessMessages reports nonzero and ShutdownPlatform may still be
  // called.
  EXPECT_NE(ProcessMessages(), 0) << "without a window the loop must not run";
  ShutdownPlatform();
}

}  // namespace
