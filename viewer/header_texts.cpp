// Header picture and texts, measure numbers, status line and FPS read-out of the viewer screen.
#include <string>

#include "pattern/records.h"
#include "platform/clock.h"
#include "viewer/draw.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"

namespace {

constexpr const char* HeaderLine2Format =
    "%s Pattern / 小節数:%0.0f / Level:%d / 総コンボ数:%d / 理論値：%d / オフセット：%0.3f";

// A chart of measureScale 2 counts two measures per shown measure: 1, 3, 5 ...
long long ShownMeasureNumber(int measure) {
  if (PlayHeader.measureScale == 2.0) return 2LL * measure - 1;
  return measure;
}

// "%0.0fBPM %d:%01d:%03d [%0.3fsec]": measure from 0, beat from 1, tick; truncation toward zero.
std::string StatusLineText() {
  int r = ScrollPosRaw;
  int measure = 0, beat = 0, tick = 0;
  if (r != 0) {
    int q = static_cast<int>(r / 360.0);
    tick = r % 360;
    beat = q % 4 + 1;
    measure = q / 4;
  }
  double seconds = Playing == 1 ? (GetMilliseconds() - StartTime) / 1000.0 : 0.0;
  return FormatText("%0.0fBPM %d:%01d:%03d [%0.3fsec]", PlayHeader.bpm, measure, beat, tick, seconds);
}

}  // namespace

void DrawHeaderTexts() {
  DrawDesignImage(0, 0, HeaderGraph);
  DrawDesignText(0, 0, PlayHeader.title + "/" + PlayHeader.artist, White, HeaderFont);
  DrawDesignText(0, 51,
                 FormatText(HeaderLine2Format, PlayHeader.pattern.c_str(), PlayHeader.measureScale,
                            PlayHeader.level, PlayHeader.totalCombo, PlayHeader.theoreticalScore,
                            PlayHeader.offset),
                 White, TextFont);
  DrawDesignText(6, 93, FormatText("Measure:%lld", ShownMeasureNumber(UpperMeasure)), White, TextFont);
  DrawDesignText(1677, 1035, FormatText("Measure:%lld", ShownMeasureNumber(LowerMeasure)), White,
                 TextFont);
  DrawDesignText(6, 1035, StatusLineText(), White, TextFont);
}

void DrawFpsReadout() {
  int now = GetMilliseconds();
  // Widened so that neither the difference nor FpsSeconds x 1000 can overflow.
  if (static_cast<long long>(now) - FpsTimerStart >= static_cast<long long>(FpsSeconds) * 1000) {
    FpsValue = FrameCount;
    ++FpsSeconds;
    FrameCount = 0;
  }
  DrawDesignText(1800, 0, FormatText("FPS:%0.0f", FpsValue), White, TextFont);
}
