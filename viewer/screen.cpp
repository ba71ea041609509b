// One frame of output; owner of the frame counters and the shown pair.
#include "viewer/screen.h"

#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/movie.h"
#include "viewer/draw.h"
#include "viewer/keys.h"
#include "viewer/layout.h"
#include "viewer/notes.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/select.h"
#include "viewer/skin.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"

// Written by the keys, the rebuild and the loading frames; 0 at start-up.
int ScreenState = 0;
// Frame state; start values from ResetFrameState (start-up), then written here each frame.
int FrameParity = 0;
int FrameCount = 0;
int FpsTimerStart = 0;
int FpsSeconds = 0;
double FpsValue = 0.0;
int LastMoviePosition = 0;
int UpperMeasure = 0;
int LowerMeasure = 0;

namespace {

// Background picture, or the movie while a pattern with one plays and it has been started.
void DrawBackground() {
  if (Playing == 0 || PlayHeader.hasBga == 0) {
    DrawDesignStretched(0, 0, DesignWidth, DesignHeight, BackgroundGraph.handle);
    return;
  }
  if (MovieStarted != 1) return;  // lead-in before the movie: nothing behind the lane base
  DrawDesignStretched(0, 0, DesignWidth, DesignHeight, BgaGraph.handle);
  // A movie whose position went back has looped: pause it and let the clock start it again.
  int position = TellMovie(BgaGraph.handle);
  if (LastMoviePosition > position) {
    MovieStarted = 0;
    PauseMovie(BgaGraph.handle);
  }
  LastMoviePosition = TellMovie(BgaGraph.handle);
}

// An odd measure goes to the upper half, the even one after it to the lower half.
void ComputeShownPair() {
  long long m = SelectedMeasure;
  bool odd = m % 2 == 1;
  UpperMeasure = ClampToInt(odd ? m : m + 1);
  LowerMeasure = ClampToInt(odd ? m + 1 : m);
}

void DrawLaneBase() {
  if (LaneBaseMode == 0) {
    DrawDesignImage(0, 0, LaneBaseMeasureImage);
  } else if (LaneBaseMode == 1) {
    DrawDesignImage(0, 0, LaneBase1Image);
  } else {
    DrawDesignImage(0, 0, LaneBase2Image);
  }
}

void DrawNoticeBar() {
  if (GetMilliseconds() > NoticeExpiry) return;
  DrawFilledBox(ToScreenX(0), ToScreenY(570), ToScreenX(DesignWidth), ToScreenY(600), 0x000000);
  DrawDesignText(20, 570, NoticeText, White, TextFont);
}

}  // namespace

void DrawViewerScreen() {
  StartMusicWhenDue();
  DrawBackground();
  ComputeShownPair();
  DrawLaneBase();
  if (DrawHeaderOption != 0) DrawHeaderTexts();
  if (DrawFpsOption != 0) DrawFpsReadout();
  if (BlindOption == 0) DrawSweepLines();
  DrawNotes();
  DrawHitEffects();
  DrawComboPopup();
  if (Playing == 1 && EdgeFlashEnabled != 0) DrawEdgeWarnings();
  DrawNoticeBar();
}

void ResetFrameState() {
  ScreenState = ScreenViewer;
  FrameParity = 0;
  FrameCount = 0;
  FpsTimerStart = GetMilliseconds();
  FpsSeconds = 0;
  FpsValue = 0.0;
  LastMoviePosition = 0;
  UpperMeasure = LowerMeasure = 0;
}

int DrawScreenFrame() {
  FrameParity = FrameParity == 0 ? 1 : 0;
  ClearDrawScreen();
  if (ScreenState == ScreenViewer) DrawViewerScreen();
  if (ScreenState == ScreenListRebuild) DrawListRebuildScreen();
  if (ScreenState == ScreenSelect) DrawSelectScreen();
  if (ScreenState == ScreenLoading) DrawLoadingScreen();
  if (HelpVisible != 0) DrawDesignImage(0, 0, HelpImage);
  PresentScreen();
  return 0;
}
