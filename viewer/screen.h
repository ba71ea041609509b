// One frame of output: the frame itself and the viewer screen.
#pragma once

constexpr int ScreenViewer = 0;
constexpr int ScreenListRebuild = 1;
constexpr int ScreenSelect = 2;
constexpr int ScreenLoading = 3;

// Current screen; 0 at start-up; written by the keys and by the rebuild and loading frames.
extern int ScreenState;
// Toggled at the start of every frame by DrawScreenFrame; 0 at start-up.
extern int FrameParity;
// Frames since the last FPS refresh; the frame loop adds 1, the FPS read-out resets it.
extern int FrameCount;
// FPS read-out state, owned by DrawScreenFrame; FpsTimerStart set at start-up.
extern int FpsTimerStart;
extern int FpsSeconds;
extern double FpsValue;
// Movie position read in the last frame that drew the movie; never reset.
extern int LastMoviePosition;
// The pair of measures shown, computed each viewer frame from SelectedMeasure.
extern int UpperMeasure;
extern int LowerMeasure;

// Start values: the viewer screen, counters and pair 0, FpsTimerStart the counter now.
void ResetFrameState();
// Draws the whole frame for ScreenState and presents it; returns 0.
int DrawScreenFrame();
