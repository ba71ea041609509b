// Note positions in design units and the running-step interval.
#include "viewer/note_geometry.h"

#include <cmath>
#include <limits>

#include "viewer/draw.h"
#include "viewer/layout.h"

namespace {

constexpr double TicksPerRunningStep = 90.0;  // a sixteenth of a measure at measureScale 1

}  // namespace

int HalfOfMeasure(long long measure) { return measure % 2 == 1 ? UpperHalf : LowerHalf; }

double StepInterval() {
  const double scale = PlayHeader.measureScale;
  // No running steps for a scale of 0 or below (or not a number): nothing to divide by.
  if (!(scale > 0.0)) return std::numeric_limits<double>::infinity();
  return TicksPerRunningStep / scale;
}

int WholeStepInterval() { return TruncateToInt(StepInterval()); }

int WholeStepsIn(long long span) {
  return TruncateToInt(std::floor(static_cast<double>(span) / StepInterval()));
}
