// Keyboard bindings; owner of the key states, latches, lane base mode and help flag.
#include "viewer/keys.h"

#include "pattern/records.h"
#include "viewer/commands.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/startup.h"

// Filled each frame by HandleKeyInput; latches and modes written only by the bindings. All 0 at
// start-up (ResetKeyState).
unsigned char KeyStates[KeyStateCount];
// ESC quits only while this is 0; HandleViewerKeys opens it whenever ESC is up and never closes it
// itself.
int EscLatch = 0;
int UpDownLatch = 0;
int MeasureKeyLatch = 0;
int SpaceLatch = 0;
int ScreenshotLatch = 0;
int OffsetKeyLatch = 0;
int OptionKeyLatch = 0;
int ReloadLatch = 0;
// Cycles 0, 1, 2 through HandleLaneBaseKeys: UP from 2 wraps to 0, and DOWN from 0 wraps to 2.
int LaneBaseMode = 0;
unsigned char HelpVisible = 0;

namespace {

// Highest measure that F6 and F8 can select; F5 and F7 stop at 1.
constexpr int MaxSelectedMeasure = 1000;

// One number-row binding, with the flag it flips and the two notices posted as it turns on or off.
struct OptionKey {
  int key;
  unsigned char* option;  // nullptr: the key only holds the latch
  const char* enabledNotice;
  const char* disabledNotice;
};

// In firing order: the lowest key wins. 7, 8, 9 and 0 have no option but hold the latch.
const OptionKey OptionKeys[] = {
    {Key1, &DrawHeaderOption, "Option 1 [Draw Header] Enabled", "Option 1 [Draw Header] Disabled"},
    {Key1 + 1, &BlindOption, "Option 2 [Blind Option] Enabled", "Option 2 [Blind Option] Disabled"},
    {Key1 + 2, &BombOption, "Option 3 [Bomb] Enabled", "Option 3 [Bomb] Disabled"},
    {Key1 + 3, &HandclapOption, "Option 4 [Handclap] Enabled", "Option 4 [Handclap] Disabled"},
    {Key1 + 4, &DeleteObjectOption, "Option 5 [Delete Object] Enabled",
     "Option 5 [Delete Object] Disabled"},
    {Key1 + 5, &DrawFpsOption, "Option 6 [Draw FPS] Enabled", "Option 6 [Draw FPS] Disabled"},
    {Key1 + 6, nullptr, nullptr, nullptr},
    {Key1 + 7, nullptr, nullptr, nullptr},
    {Key1 + 8, nullptr, nullptr, nullptr},
    {Key0, nullptr, nullptr, nullptr},
};

void HandleLaneBaseKeys() {
  // UP is tested first, so pressing both keys together steps up; one latch serves both keys and
  // reopens only once both are up.
  if (Down(KeyUp) && UpDownLatch == 0) {
    UpDownLatch = 1;
    ++LaneBaseMode;
    if (LaneBaseMode == 3) LaneBaseMode = 0;
  } else if (Down(KeyDown) && UpDownLatch == 0) {
    UpDownLatch = 1;
    --LaneBaseMode;
    if (LaneBaseMode == -1) LaneBaseMode = 2;
  }
  if (!Down(KeyUp) && !Down(KeyDown)) UpDownLatch = 0;
}

// Each clamp is written so that no step can overflow, whatever value a long play left.
void HandleMeasureKeys() {
  bool shift = Down(KeyLeftShift);
  // Measure keys act only while stopped; Shift with F5 or F6 is left to the offset keys, while F7
  // and F8 ignore Shift. F5 and F6 move by two: from 999, F6 gives 1000 because 999 is past 998,
  // and from 2, F5 gives 1.
  if (Playing == 0 && MeasureKeyLatch == 0) {
    int& m = SelectedMeasure;
    if (Down(KeyF5) && !shift) {
      MeasureKeyLatch = 1;
      m = m <= 2 ? 1 : m - 2;
    } else if (Down(KeyF6) && !shift) {
      MeasureKeyLatch = 1;
      m = m >= MaxSelectedMeasure - 2 ? MaxSelectedMeasure : m + 2;
    } else if (Down(KeyF7)) {
      MeasureKeyLatch = 1;
      m = m <= 1 ? 1 : m - 1;
    } else if (Down(KeyF8)) {
      MeasureKeyLatch = 1;
      m = m >= MaxSelectedMeasure - 1 ? MaxSelectedMeasure : m + 1;
    }
  }
  if (!Down(KeyF5) && !Down(KeyF6) && !Down(KeyF7) && !Down(KeyF8)) MeasureKeyLatch = 0;
}

void HandlePlayKeys() {
  if (Down(KeySpace) && SpaceLatch == 0) {
    SpaceLatch = 1;
    // Control+Space plays from the measure; a plain Space toggles play.
    if (Down(KeyLeftControl)) {
      PlayFromMeasure();
    } else {
      TogglePlay();
    }
  }
  if (!Down(KeySpace)) SpaceLatch = 0;
}

void HandleScreenshotKey() {
  if (Down(KeyF3) && ScreenshotLatch == 0) {
    ScreenshotLatch = 1;
    TakeScreenshot();
  }
  if (!Down(KeyF3)) ScreenshotLatch = 0;
}

void HandleOffsetKeys() {
  // Each press moves the offset by 0.02; the latch reopens when F5 and F6 are both up, whether or
  // not Shift still is.
  if (Down(KeyLeftShift) && OffsetKeyLatch == 0) {
    if (Down(KeyF5)) {
      OffsetKeyLatch = 1;
      PlayHeader.offset -= 0.02;
      PostNotice("Change Offset (-0.02)");
    } else if (Down(KeyF6)) {
      OffsetKeyLatch = 1;
      PlayHeader.offset += 0.02;
      PostNotice("Change Offset (+0.02)");
    }
  }
  if (!Down(KeyF5) && !Down(KeyF6)) OffsetKeyLatch = 0;
}

void HandleOptionKeys() {
  bool anyDown = false;
  // One latch covers all ten keys: the first down key in table order fires, and nothing else fires
  // until every key is up, so holding 7 blocks 3.
  for (const OptionKey& entry : OptionKeys) {
    if (!Down(entry.key)) continue;
    anyDown = true;
    if (OptionKeyLatch != 0) continue;
    OptionKeyLatch = 1;
    if (entry.option == nullptr) continue;
    if (*entry.option != 0) {
      *entry.option = 0;
      PostNotice(entry.disabledNotice);
    } else {
      *entry.option = 1;
      PostNotice(entry.enabledNotice);
    }
  }
  if (!anyDown) OptionKeyLatch = 0;
}

void HandleReloadKeys() {
  bool control = Down(KeyLeftControl);
  bool shift = Down(KeyLeftShift);
  bool f12 = Down(KeyF12);
  // Control+F12 reloads, fully when Shift is also held; the latch reopens only once Control, Shift
  // and F12 are all up.
  if (control && f12 && ReloadLatch == 0) {
    ReloadLatch = 1;
    if (shift) {
      RunFullReload();
    } else {
      RunReloadWithoutMedia();
    }
  }
  if (!control && !shift && !f12) ReloadLatch = 0;
}

// The viewer's bindings in their fixed order; -1 when ESC asks to quit.
int HandleViewerKeys() {
  // ESC is read first, so a quit returns before any other binding runs this frame.
  if (!Down(KeyEscape)) {
    EscLatch = 0;
  } else if (EscLatch == 0) {
    return -1;
  }
  HandleLaneBaseKeys();
  HelpVisible = Down(KeyF1) ? 1 : 0;
  // HandleKeyInput checks ScreenState again after this, so the select screen's keys run in the
  // same frame.
  if (Down(KeyF2)) ScreenState = ScreenSelect;
  HandleMeasureKeys();
  HandlePlayKeys();
  HandleScreenshotKey();
  HandleOffsetKeys();
  HandleOptionKeys();
  HandleReloadKeys();
  return 0;
}

}  // namespace

// Zeroes KeyStates too, so Down reports every key up until the next ReadKeyStates.
void ResetKeyState() {
  for (unsigned char& key : KeyStates) key = 0;
  EscLatch = UpDownLatch = MeasureKeyLatch = SpaceLatch = 0;
  ScreenshotLatch = OffsetKeyLatch = OptionKeyLatch = ReloadLatch = 0;
  LaneBaseMode = 0;
  HelpVisible = 0;
}

bool Down(int key) { return KeyStates[key] != 0; }

int HandleKeyInput() {
  ReadKeyStates(KeyStates);
  if (ScreenState == ScreenViewer && HandleViewerKeys() == -1) return -1;
  if (ScreenState == ScreenSelect) HandleSelectKeys();
  return 0;
}
