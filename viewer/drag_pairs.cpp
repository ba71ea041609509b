// Drag pairs of the judge: every start of a measure paired in one walk, once per pass.
#include "viewer/drag_pairs.h"

#include "pattern/records.h"
#include "viewer/note_geometry.h"

namespace {

// Measures paired in the current pass, and the partner of every "G" in them (-1 for none).
// Written by DragPartner; ForgetDragPairs empties the list at the start of each judge pass.
int PairedMeasures[MaxNotes];
int PairedMeasureCount = 0;
int PartnerOf[MaxNotes];

// Pairs every "G" of the measure in one walk: the "g"s before `first` are all taken, so each
// start looks from there on (one step each when every line has the same grid).
void PairMeasure(int measure, int used) {
  static int ends[MaxNotes];
  int endCount = 0;
  for (int j = 0; j < used; ++j) {
    NoteRecord& end = NoteTable[j];
    if (NoteKind(end) != 'g' || end.measure != measure) continue;
    end.pairMarked = 0;
    ends[endCount++] = j;
  }
  int first = 0;
  for (int i = 0; i < used; ++i) {
    const NoteRecord& start = NoteTable[i];
    if (NoteKind(start) != 'G' || start.measure != measure) continue;
    PartnerOf[i] = -1;
    while (first < endCount && NoteTable[ends[first]].pairMarked != 0) ++first;
    for (int k = first; k < endCount; ++k) {
      NoteRecord& end = NoteTable[ends[k]];
      if (end.pairMarked == 0 && end.divisions >= start.divisions) {
        end.pairMarked = 1;
        PartnerOf[i] = ends[k];
        break;
      }
    }
  }
}

}  // namespace

int DragPartner(int judged, int used) {
  if (judged < 0 || judged >= used || NoteKind(NoteTable[judged]) != 'G') return -1;
  const int measure = NoteTable[judged].measure;
  bool paired = false;
  for (int k = 0; k < PairedMeasureCount && !paired; ++k) paired = PairedMeasures[k] == measure;
  if (!paired && PairedMeasureCount < MaxNotes) {
    PairMeasure(measure, used);
    PairedMeasures[PairedMeasureCount++] = measure;
  }
  return PartnerOf[judged];
}

void ForgetDragPairs() { PairedMeasureCount = 0; }
