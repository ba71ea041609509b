// Sweep lines, their trails and the edge warnings of the viewer screen.
#include <algorithm>
#include <cmath>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/draw.h"
#include "viewer/layout.h"
#include "viewer/playback.h"
#include "viewer/skin.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"

namespace {

// Opaque at the first tick of each beat, fading to 0 at its last tick. k >= 0 and 1 <= beatInt
// <= beat; the remainder of whole numbers is exact in double precision, and staying in doubles
// keeps huge k (tiny measureScale) away from an int cast.
int PulseAlpha(double k, double beatInt, double beat) {
  double alpha = std::trunc(255.0 - std::fmod(k, beatInt) * (255.0 / beat));
  return static_cast<int>(std::clamp(alpha, 0.0, 255.0));
}

}  // namespace

void DrawSweepLines() {
  double half = std::floor(LineImage.width / 2.0);
  double gw = LineGraphImage.width;
  if (LineGraphEnabled != 0) {
    double x1 = SweepX1 - gw + half;
    DrawDesignStretched(x1, UpperSweepY, gw + x1, UpperSweepY + LineGraphImage.height,
                        LineGraphImage.handle);
    // Mirrored, and as high as the line itself.
    double right = SweepX2 + half;
    double bottom = LowerSweepY + LineImage.height;
    DrawDesignCorners(right + gw, LowerSweepY, right, LowerSweepY, right, bottom, right + gw, bottom,
                      LineGraphImage.handle);
  }
  DrawDesignImage(SweepX1, UpperSweepY, LineImage);
  DrawDesignImage(SweepX2, LowerSweepY, LineImage);
}

void DrawEdgeWarnings() {
  double ms = PlayHeader.measureScale;
  double beat = 360.0 / ms;  // one beat in scroll ticks
  double beatInt = std::trunc(beat);
  double x = SweepX1;
  double ew = EdgeFlashImage.width;
  double eh = EdgeFlashImage.height;
  // A beat must span at least one scroll tick (measureScale in (0, 360]) and the ranges must be
  // finite; otherwise the pulse has no divisor and nothing is drawn.
  bool pulses = ms > 0.0 && beatInt >= 1.0 && std::isfinite(3.0 * beat);
  if (pulses && -1080.0 / ms <= x && x <= 0.0) {
    double k = std::trunc(1080.0 / ms + x);
    SetDrawBlendMode(BlendAlpha, PulseAlpha(k, beatInt, beat));
    DrawDesignCorners(ew, UpperSweepY, 0, UpperSweepY, 0, UpperSweepY + eh, ew, UpperSweepY + eh,
                      EdgeFlashImage.handle);
  }
  double rightStart = LowerSweepEntryX - 3.0 * beat;
  if (pulses && rightStart <= x && x <= LowerSweepEntryX) {
    double k = std::trunc(x - rightStart);
    SetDrawBlendMode(BlendAlpha, PulseAlpha(k, beatInt, beat));
    DrawDesignStretched(DesignWidth - ew, LowerSweepY, DesignWidth, LowerSweepY + eh,
                        EdgeFlashImage.handle);
  }
  SetDrawBlendMode(BlendNone, 255);
}
