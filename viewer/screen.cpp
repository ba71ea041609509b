// One frame of output; owner of the frame counters and the shown pair.
#include "viewer/screen.h"

// Written by the keys, the rebuild and the loading frames; 0 at start-up.
int ScreenState = 0;
// Frame state; start values from InitializeViewer, then written here each frame.
int FrameParity = 0;
int FrameCount = 0;
int FpsTimerStart = 0;
int FpsSeconds = 0;
double FpsValue = 0.0;
int LastMoviePosition = 0;
int UpperMeasure = 0;
int LowerMeasure = 0;

// TODO(viewer issue)
int DrawScreenFrame() { return 0; }
