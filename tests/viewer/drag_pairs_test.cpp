// Drag pairs: the judge's one-walk pairing gives every drag start the partner that the plain
// pairing gives (each start walks the starts of its measure from the first, each taking the first
// untaken end from record 0), on random charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pattern/records.h"
#include "viewer/drag_pairs.h"

namespace {

int PlainDragPartner(int judged, int used) {
  const int measure = NoteTable[judged].measure;
  for (int j = 0; j < used; ++j)
    if (NoteTable[j].kind == "g" && NoteTable[j].measure == measure) NoteTable[j].pairMarked = 0;
  int taken = -1;
  for (int i = 0; i <= judged; ++i) {
    const NoteRecord& start = NoteTable[i];
    if (start.kind != "G" || start.measure != measure) continue;
    taken = -1;
    for (int j = 0; j < used && taken < 0; ++j) {
      const NoteRecord& end = NoteTable[j];
      if (end.kind == "g" && end.measure == measure && end.divisions >= start.divisions && end.pairMarked == 0)
        taken = j;
    }
    if (taken >= 0) NoteTable[taken].pairMarked = 1;
  }
  return taken;
}

TEST(DragPairsTest, OneWalkPairsAsTheRuleOnRandomCharts) {
  std::mt19937 random(2024);
  const char* kinds[] = {"G", "g", "g", "G", "1", "2", "3"};
  const int grids[] = {5, 9, 17, 49};
  for (int chart = 0; chart < 300; ++chart) {
    SCOPED_TRACE(chart);
    const int used = 1 + static_cast<int>(random() % (chart % 10 == 0 ? MaxNotes : 120));
    for (int i = 0; i < MaxNotes; ++i) {
      NoteRecord& note = NoteTable[i];
      note = NoteRecord{.kind = "-"};
      if (i >= used) continue;
      note.kind = kinds[random() % 7];
      note.measure = 1 + static_cast<int>(random() % (chart % 3 + 1));
      note.divisions = grids[random() % 4];
      note.pairMarked = static_cast<unsigned char>(random() % 2);  // leftovers of other pairings
    }
    std::vector<int> starts;
    for (int i = 0; i < used; ++i)
      if (NoteTable[i].kind == "G") starts.push_back(i);
    // The judge asks in table order; any order must give the same pairs within one pass.
    if (chart % 2) std::shuffle(starts.begin(), starts.end(), random);
    ForgetDragPairs();
    for (int i : starts) {
      SCOPED_TRACE(i);
      const int expected = PlainDragPartner(i, used);
      EXPECT_EQ(DragPartner(i, used), expected);
    }
  }
  EXPECT_EQ(DragPartner(0, 0), -1) << "nothing is used";
}

// Records after the first free one take no part, and a measure paired in one pass is worked out
// again in the next.
TEST(DragPairsTest, PairsFollowTheTableFromPassToPass) {
  for (NoteRecord& note : NoteTable) note = NoteRecord{.kind = "-"};
  NoteTable[0] = NoteRecord{.measure = 1, .kind = "G", .divisions = 17};
  NoteTable[1] = NoteRecord{.measure = 1, .kind = "g", .divisions = 9};
  NoteTable[2] = NoteRecord{.measure = 1, .kind = "g", .divisions = 17};
  ForgetDragPairs();
  EXPECT_EQ(DragPartner(0, 3), 2) << "a coarser grid is passed over";
  NoteTable[1].divisions = 33;
  EXPECT_EQ(DragPartner(0, 3), 2) << "kept within the pass";
  ForgetDragPairs();
  EXPECT_EQ(DragPartner(0, 3), 1);
  ForgetDragPairs();
  EXPECT_EQ(DragPartner(0, 1), -1);
}

}  // namespace
