// Fixed layout values of the 1920 x 1080 design space.
#pragma once

constexpr double DesignWidth = 1920.0;
constexpr double DesignHeight = 1080.0;
constexpr int UpperLaneStartX = 252;   // odd measure runs left to right from here
constexpr int LowerLaneStartX = 1581;  // even measure runs right to left from here
constexpr int MeasureWidth = 1440;     // design units per measure
constexpr int UpperRowY = 123;         // top of lane row 1, upper half
constexpr int LowerRowY = 621;         // top of lane row 1, lower half
constexpr int RowPitch = 108;
constexpr int UpperSweepY = 90;
constexpr int LowerSweepY = 588;

// Sweep x over one shown pair (2880 ticks): the upper line runs right from UpperSweepStartX, the
// lower one left from LowerSweepStartX (its measure's start one measure beyond the lane start);
// each jumps back one pair on reaching SweepWrapX.
constexpr double UpperSweepStartX = UpperLaneStartX;
constexpr double LowerSweepStartX = LowerLaneStartX + MeasureWidth;
constexpr double SweepWrapX = DesignWidth;
// Upper sweep x at which the lower line comes in at the right edge (1353).
constexpr double LowerSweepEntryX = UpperSweepStartX + (LowerSweepStartX - SweepWrapX);
