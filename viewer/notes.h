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

// The partner searches of the note pass, over NoteTable. DrawNotes answers them from an index
// built once per frame; the tests give the plain searches and compare the draws.
struct NoteSearch {
  // First record from i on that is a "3" in i's lane or an "x"; -1 when there is none.
  int (*holdEnd)(int i);
  // First "6" from k on; MaxNotes when there is none.
  int (*firstSix)(int k);
  // First "s" or "S" from k (at most MaxNotes) on; MaxNotes when there is none.
  int (*nextSegmentNote)(int k);
  // First "6" or "s" from k on; -1 when there is none.
  int (*segmentEnd)(int k);
  // A record from j on, no later than the first chain node letter or free record from j on
  // (MaxNotes when there is none): a chain walk without an open node may skip to it.
  int (*nextNodeOrFree)(int j);
  // A record from j (at most MaxNotes) on, no later than the first shown record, chain node letter
  // or free record from j on: a chain walk after a hidden record may pass over the hidden records
  // of other kinds before it.
  int (*nextShownNodeOrFree)(int j);
  // For a note i of the shown pair: the first "g" before the first free record that is unmarked,
  // in i's measure and not before i's tick; marked (pairMarked 1). -1 when there is none.
  int (*takeDragEnd)(int i);
};

// DrawNotes with the given searches.
void DrawNotesWith(const NoteSearch& search);
