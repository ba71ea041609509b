// The notes of the shown pair, drawn from the animated skin sheets.
#pragma once

#include "viewer/skin.h"

// Draws every note of UpperMeasure and LowerMeasure with its lines, bars, segments and heads, in
// table order. Clears and sets pairMarked (its own drag pairing) on the used records, and sets
// clapped on a "6" at which a drawn "S" bar ends.
void DrawNotes();
// Draws the current cell of sheet along the segment from design (x1, y1) to (x2, y2), as thick as
// the sheet's cell height and centred on it; upright on a segment running to the right. A segment
// of length 0 draws nothing.
void DrawSegmentSprite(double x1, double y1, AnimationSheet sheet, double x2, double y2);
