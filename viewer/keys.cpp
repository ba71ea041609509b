// Keyboard bindings; owner of the key states, latches, lane base mode and help flag.
#include "viewer/keys.h"

// Filled each frame by HandleKeyInput; latches and modes written only by the bindings.
unsigned char KeyStates[KeyStateCount];
int EscLatch = 0;
int UpDownLatch = 0;
int MeasureKeyLatch = 0;
int SpaceLatch = 0;
int ScreenshotLatch = 0;
int OffsetKeyLatch = 0;
int OptionKeyLatch = 0;
int ReloadLatch = 0;
int LaneBaseMode = 0;
unsigned char HelpVisible = 0;

// TODO(viewer issue)
int HandleKeyInput() { return 0; }
