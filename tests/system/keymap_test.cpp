// Keyboard codes: every key the viewer binds maps to its DirectInput scan code.
#include <gtest/gtest.h>

#include <set>

#include "platform/input.h"
#include "platform/sdl/keymap.h"

namespace {

// Pairs an SDL scancode with the code DirectInputCodeForScancode must return for it; some expected
// codes use the platform's named constants, others are written as plain numbers.
struct KeyCase {
  SDL_Scancode scancode;
  int code;
};

TEST(KeyMap, BoundKeysMapToTheirCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, KeyEscape}, {SDL_SCANCODE_1, Key1}, {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_0, Key0}, {SDL_SCANCODE_RETURN, KeyReturn}, {SDL_SCANCODE_LCTRL, KeyLeftControl},
      {SDL_SCANCODE_LSHIFT, KeyLeftShift}, {SDL_SCANCODE_SPACE, KeySpace}, {SDL_SCANCODE_F1, KeyF1},
      {SDL_SCANCODE_F2, KeyF2}, {SDL_SCANCODE_F3, KeyF3}, {SDL_SCANCODE_F5, KeyF5},
      {SDL_SCANCODE_F6, KeyF6}, {SDL_SCANCODE_F7, KeyF7}, {SDL_SCANCODE_F8, KeyF8},
      {SDL_SCANCODE_F12, KeyF12}, {SDL_SCANCODE_UP, KeyUp}, {SDL_SCANCODE_DOWN, KeyDown},
      {SDL_SCANCODE_RCTRL, KeyRightControl}, {SDL_SCANCODE_RSHIFT, KeyRightShift},
      {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_DELETE, 0xD3},
  };
  // Every case is checked on its own, and a failure prints SDL's name for the scancode so the
  // wrong key is plain.
  for (const KeyCase& c : cases)
    EXPECT_EQ(DirectInputCodeForScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
}

// Left and right Control and Shift must get different codes, so each side can be read on its own.
TEST(KeyMap, ModifiersOfEachSideStayApart) {
  EXPECT_NE(DirectInputCodeForScancode(SDL_SCANCODE_LCTRL), DirectInputCodeForScancode(SDL_SCANCODE_RCTRL));
  EXPECT_NE(DirectInputCodeForScancode(SDL_SCANCODE_LSHIFT), DirectInputCodeForScancode(SDL_SCANCODE_RSHIFT));
}

TEST(KeyMap, CodesAreInRangeAndDistinct) {
  std::set<int> seen;
  // Walks every scancode SDL defines. A code of 0 means unmapped and is skipped; any other code
  // must lie in 1 .. KeyStateCount - 1 so it indexes the key-state array, and no two scancodes may
  // share it.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    int code = DirectInputCodeForScancode(static_cast<SDL_Scancode>(s));
    if (code == 0) continue;
    EXPECT_GT(code, 0);
    EXPECT_LT(code, KeyStateCount);
    EXPECT_TRUE(seen.insert(code).second) << "code " << code << " used twice";
  }
  EXPECT_EQ(DirectInputCodeForScancode(SDL_SCANCODE_UNKNOWN), 0);
}

}  // namespace

namespace {

// A press noted with NoteKeyPressed shows as down in exactly one ReadKeyStates call and is cleared
// by the next, even with no release in between.
TEST(KeyTaps, APressReleasedBeforeTheReadIsSeenDownOnce) {
  unsigned char states[KeyStateCount];
  NoteKeyPressed(SDL_SCANCODE_F2);
  ReadKeyStates(states);
  EXPECT_EQ(states[KeyF2], 1) << "a tap between two frames still counts for one frame";
  ReadKeyStates(states);
  EXPECT_EQ(states[KeyF2], 0);
  // The unknown scancode maps to 0, so noting it must not mark any entry, not even index 0.
  NoteKeyPressed(SDL_SCANCODE_UNKNOWN);
  ReadKeyStates(states);
  int down = 0;
  for (unsigned char k : states) down += k;
  EXPECT_EQ(down, 0);
}

}  // namespace
