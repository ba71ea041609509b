// DrawNotes finds partners through an index built once per frame. Reference: the plain searches,
// which look at every record in table order. On randomised charts and play states both must make
// the same draw calls and leave the same clapped and pairMarked flags.
#include <random>
#include <string>
#include <vector>

#include "notes_fixture.h"

namespace {

bool Is(int j, const char* kind) { return NoteTable[j].kind == kind; }

int PlainHoldEnd(int i) {
  for (int j = i; j < MaxNotes; ++j)
    if (Is(j, "x") || (Is(j, "3") && NoteTable[j].lane == NoteTable[i].lane)) return j;
  return -1;
}

int PlainFirstSix(int k) {
  for (int j = k; j < MaxNotes; ++j)
    if (Is(j, "6")) return j;
  return MaxNotes;
}

int PlainNextSegmentNote(int k) {
  for (int j = k; j < MaxNotes; ++j)
    if (Is(j, "s") || Is(j, "S")) return j;
  return MaxNotes;
}

int PlainSegmentEnd(int k) {
  for (int j = k; j < MaxNotes; ++j)
    if (Is(j, "6") || Is(j, "s")) return j;
  return -1;
}

// The chain walk looks at every record.
int EveryRecord(int j) { return j; }

int PlainTakeDragEnd(int i) {
  const NoteRecord& start = NoteTable[i];
  for (int j = 0; j < MaxNotes && !Is(j, "-"); ++j) {
    NoteRecord& end = NoteTable[j];
    if (Is(j, "g") && end.tick >= start.tick && end.pairMarked == 0 && end.measure == start.measure) {
      end.pairMarked = 1;
      return j;
    }
  }
  return -1;
}

const NoteSearch PlainSearch{PlainHoldEnd,    PlainFirstSix, PlainNextSegmentNote, PlainSegmentEnd,
                             EveryRecord,     EveryRecord,   PlainTakeDragEnd};

class NoteSearchTest : public NotesFixture {
 protected:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <typename T, size_t N>
  T PickOf(const T (&values)[N]) {
    return values[Pick(static_cast<int>(N))];
  }

  // A chart of note lines over measures 0 to 3 with every kind, some notes hidden, moved in time
  // or in odd lanes, sometimes a free record inside, and a random play state around it.
  void RandomWorld(int lines) {
    for (NoteRecord& note : NoteTable) note = NoteRecord{0, 0, "-", 0, 0, 0, 0, 0, 1, 0};
    static const char kinds[] = "1112233455666SsRG gg7 zdcZDCaAeEbBfF Xxx9";
    static const int measures[] = {1, 1, 2, 2, 0, 3};
    static const int lanes[] = {1, 2, 3, 4, 1, 2, 3, 4, 0, 5};
    for (int line = 0; line < lines; ++line) {
      std::string grid(2 + Pick(16), '-');
      for (char& cell : grid)
        if (Pick(10) < 6) cell = kinds[Pick(sizeof kinds - 1)];
      for (char& cell : grid)
        if (cell == ' ') cell = '-';
      Line(PickOf(measures), PickOf(lanes), grid);
    }
    int used = FindFreeNoteSlot();
    if (used < 0) used = MaxNotes;
    for (int i = 0; i < used; ++i) {
      NoteRecord& note = NoteTable[i];
      if (Pick(6) == 0) note.visible = 0;
      if (Pick(10) == 0) note.tick += Pick(200) - 100;
      if (Pick(40) == 0) note.lane = PickOf({-3, 12, 1000});
      note.pairMarked = static_cast<unsigned char>(Pick(2));
      note.clapped = static_cast<unsigned char>(Pick(2));
    }
    if (used > 0 && Pick(4) == 0) NoteTable[Pick(used)].kind = "-";
    for (int i = used; i < MaxNotes && i < used + 3; ++i) NoteTable[i].pairMarked = 1;

    const int span = used > 0 ? used : 1;
    for (int row = 0; row < LaneRowCount; ++row) {
      if (Pick(3) == 0) UpperLongLanes[row] = RunningLane(Pick(span));
      if (Pick(3) == 0) LowerLongLanes[row] = RunningLane(Pick(span));
    }
    for (DragState& drag : DragSlots)
      if (Pick(2) == 0) drag = RunningDrag(Pick(span), Pick(span), Pick(2));
    BombOption = static_cast<unsigned char>(Pick(2));
    DeleteObjectOption = static_cast<unsigned char>(Pick(2));
    Playing = Pick(2);
    FrameParity = Pick(2);
    BeatFrame16 = Pick(16);
    SelectedMeasure = Pick(4);
    UpperMeasure = SelectedMeasure % 2 == 1 ? SelectedMeasure : SelectedMeasure + 1;
    LowerMeasure = SelectedMeasure % 2 == 1 ? SelectedMeasure + 1 : SelectedMeasure;
    SweepX1 = Pick(2880) - 960;
    SweepX2 = Pick(2880) - 960;
  }

  // The draws of one pass, then every record's clapped and pairMarked.
  std::vector<std::string> Frame(const NoteSearch* search) {
    ClearRecordedCalls();
    if (search) {
      DrawNotesWith(*search);
    } else {
      DrawNotes();
    }
    std::vector<std::string> out = NoteDraws();
    std::string flags;
    for (const NoteRecord& note : NoteTable) flags += std::to_string(note.clapped * 2 + note.pairMarked);
    out.push_back(flags);
    return out;
  }

  // Compares both passes on `worlds` random worlds of up to maxLines note lines; the total draws.
  size_t CompareOn(int worlds, int maxLines) {
    size_t draws = 0;
    for (int world = 0; world < worlds; ++world) {
      RandomWorld(1 + Pick(maxLines));
      std::vector<NoteRecord> before(NoteTable, NoteTable + MaxNotes);
      std::vector<std::string> plain = Frame(&PlainSearch);
      std::copy(before.begin(), before.end(), NoteTable);
      std::vector<std::string> indexed = Frame(nullptr);
      EXPECT_EQ(indexed, plain) << "world " << world;
      if (indexed != plain) break;
      draws += plain.size() - 1;
    }
    return draws;
  }

  std::mt19937 random_{20261214};
};

TEST_F(NoteSearchTest, SameDrawsAndFlagsAsThePlainSearchesOnSmallCharts) {
  EXPECT_GT(CompareOn(600, 30), 5000u);
}

TEST_F(NoteSearchTest, SameDrawsAndFlagsAsThePlainSearchesOnFullTables) {
  EXPECT_GT(CompareOn(10, 250), 1000u);
}

}  // namespace
