// Keyboard state and every key binding.
#pragma once
#include "platform/input.h"

// Filled once per frame by HandleKeyInput; 1 = down.
extern unsigned char KeyStates[KeyStateCount];
// Press latches, 0 at start-up, never reset while running: a binding fires only while its latch is 0.
extern int EscLatch;  // shared with the select screen
extern int UpDownLatch;  // shared with the select screen
extern int MeasureKeyLatch;
extern int SpaceLatch;
extern int ScreenshotLatch;
extern int OffsetKeyLatch;
extern int OptionKeyLatch;
extern int ReloadLatch;
// Lane base image chosen by UP and DOWN (0..2); help picture while F1 is held.
extern int LaneBaseMode;
extern unsigned char HelpVisible;

// Every key up, every latch open, LaneBaseMode 0, help hidden (start-up).
void ResetKeyState();
// Whether key is down in this frame's KeyStates.
bool Down(int key);
// Reads the keys and runs the bindings of the current screen; -1 when ESC asks to quit, else 0.
int HandleKeyInput();
