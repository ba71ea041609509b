// Skin loading: the 39 records in order, sheet and digit cutting, missing files, effect records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/recording.h"
#include "tests/support/temp_folder.h"
#include "viewer/effects.h"
#include "viewer/notice.h"
#include "viewer/skin.h"
#include "viewer/startup.h"

namespace {

// Each test runs inside its own temporary folder, with the call recording cleared and the program
// path placed inside that folder.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test when the folder cannot be entered.
    ASSERT_TRUE(work_.Enter("corvana-skin"));
    folder_ = work_.path();
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");
  }

  void TearDown() override {
    work_.Leave();
    // Display scale and offset are put back to 1 and 0, so no test passes its values on to the
    // next.
    DisplayScale = 1.0;
    DisplayOffsetY = 0.0;
  }

  // The temporary folder, entered in SetUp and left in TearDown.
  test_support::TempWorkFolder work_;
  std::string folder_;
};

// What one skin record is and which file fills it; exactly one of the pointers is set.
struct SkinEntry {
  const char* path;
  ImageRecord* image;
  AnimationSheet* sheet;
  DigitStrip* digits;
};

// The skin in load order.
std::vector<SkinEntry> SkinList() {
  // 22 whole images, 16 animation sheets and one digit strip make 39 records; _null.png fills four
  // of them.
  return {
      {"_graphic/_null.png", &BackgroundGraph, nullptr, nullptr},
      {"_graphic/_null.png", &PreviewGraph, nullptr, nullptr},
      {"_graphic/_null.png", &NullImage, nullptr, nullptr},
      {"_graphic/base_1.png", &LaneBase1Image, nullptr, nullptr},
      {"_graphic/base_2.png", &LaneBase2Image, nullptr, nullptr},
      {"_graphic/base_measure1.png", &LaneBaseMeasureImage, nullptr, nullptr},
      {"_graphic/header.png", &HeaderGraph, nullptr, nullptr},
      {"_graphic/help.png", &HelpImage, nullptr, nullptr},
      {"_graphic/edgeflash.png", &EdgeFlashImage, nullptr, nullptr},
      {"_graphic/line.png", &LineImage, nullptr, nullptr},
      {"_graphic/linegraph.png", &LineGraphImage, nullptr, nullptr},
      {"_graphic/note_1_normal.png", &NoteNormalImage, nullptr, nullptr},
      {"_graphic/note_2_hold.png", &NoteHoldImage, nullptr, nullptr},
      {"_graphic/note_2_holdline.png", &NoteHoldLineImage, nullptr, nullptr},
      {"_graphic/flash_longline_1.png", &FlashLongLine1Image, nullptr, nullptr},
      {"_graphic/flash_longline_2.png", &FlashLongLine2Image, nullptr, nullptr},
      {"_graphic/note_3_repeat.png", &NoteRepeatImage, nullptr, nullptr},
      {"_graphic/note_3_repeatline.png", &NoteRepeatLineImage, nullptr, nullptr},
      {"_graphic/note_3_repeatlong.png", &NoteRepeatLongImage, nullptr, nullptr},
      {"_graphic/note_4_chainstart.png", &NoteChainStartImage, nullptr, nullptr},
      {"_graphic/a_flash.png", nullptr, &FlashSheet, nullptr},
      {"_graphic/a_flash_repeat.png", nullptr, &FlashRepeatSheet, nullptr},
      {"_graphic/a_flash_long.png", nullptr, &FlashLongSheet, nullptr},
      {"_graphic/a_flash_longstart.png", nullptr, &FlashLongStartSheet, nullptr},
      {"_graphic/a_flash_repeatstart.png", nullptr, &FlashRepeatStartSheet, nullptr},
      {"_graphic/a_flash_draglong.png", nullptr, &FlashDragLongSheet, nullptr},
      {"_graphic/a_note_1_normal.png", nullptr, &NoteNormalSheet, nullptr},
      {"_graphic/a_note_2_hold.png", nullptr, &NoteHoldSheet, nullptr},
      {"_graphic/a_note_2_holdline.png", nullptr, &NoteHoldLineSheet, nullptr},
      {"_graphic/a_note_3_repeatstart.png", nullptr, &NoteRepeatStartSheet, nullptr},
      {"_graphic/a_note_3_repeat.png", nullptr, &NoteRepeatSheet, nullptr},
      {"_graphic/a_note_3_repeatline.png", nullptr, &NoteRepeatLineSheet, nullptr},
      {"_graphic/a_note_3_repeatlong.png", nullptr, &NoteRepeatLongSheet, nullptr},
      {"_graphic/a_note_4_chainstart.png", nullptr, &NoteChainStartSheet, nullptr},
      {"_graphic/a_note_4_chainline.png", nullptr, &NoteChainLineSheet, nullptr},
      {"_graphic/a_note_4_chain.png", nullptr, &NoteChainSheet, nullptr},
      {"_graphic/max_font.png", &MaxFontImage, nullptr, nullptr},
      {"_graphic/max_number.png", nullptr, nullptr, &MaxNumberDigits},
      {"_graphic/_null.png", &BgaGraph, nullptr, nullptr},
  };
}

// A distinct size per file, a multiple of 40 wide and 4 high so that sheets and digits cut evenly.
std::pair<int, int> SizeOf(int index) { return {40 * (index + 2), 4 * (index + 3)}; }

// (op, path) of every load, in order.
std::vector<std::pair<std::string, std::string>> Loads() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const RecordedCall& call : RecordedCalls())
    if (call.op == "LoadGraph" || call.op == "LoadDividedGraph") out.emplace_back(call.op, call.text);
  return out;
}

TEST_F(SkinTest, TheAnnouncementListsEveryLoadInOrderUnderTheGivenFolder) {
  struct FolderCase {
    const char* folder;
    const char* prefix;
  };
  // An empty folder adds no prefix. A folder without a trailing slash gets one, and one that
  // already ends in "/" keeps a single slash.
  const FolderCase cases[] = {{"", ""}, {"/opt/corvana", "/opt/corvana/"}, {"/opt/corvana/", "/opt/corvana/"}, {"/", "/"}};
  // A 40 x 4 size lets every sheet be cut into 4 x 4 cells of 10 x 1 and the strip into 10 cells
  // of 4 x 4.
  for (const SkinEntry& entry : SkinList()) SetFakeImageSize(entry.path, 40, 4);
  LoadSkinImages();
  // The loads themselves announce and release nothing; 17 sheets and strips are loaded twice.
  EXPECT_TRUE(RecordedCallsOf("PrefetchGraphs").empty());
  EXPECT_TRUE(RecordedCallsOf("ReleasePrefetchedGraphs").empty());
  const auto loads = Loads();
  // 39 whole loads plus 17 divided ones, one for each sheet and for the strip.
  ASSERT_EQ(loads.size(), 56u);
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string expected;
    // The announcement lists every loaded path in load order, each on its own line under the
    // folder prefix.
    for (const auto& load : loads) expected += c.prefix + load.second + "\n";
    // Clearing the recording keeps only this case's calls.
    ResetRecording();
    PrefetchSkinImages(c.folder);
    const auto announced = RecordedCallsOf("PrefetchGraphs");
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].args[0], 56);
    EXPECT_EQ(announced[0].text, expected);
    // Announcing the images loads none of them.
    EXPECT_TRUE(RecordedCallsOf("LoadGraph").empty());
  }
}

TEST_F(SkinTest, ThirtyNineRecordsAreFilledInOrderWithTheirSizes) {
  const std::vector<SkinEntry> skin = SkinList();
  ASSERT_EQ(skin.size(), 39u);
  // "_graphic/_null.png" has one size for all four of its records: the first entry's.
  for (int i = static_cast<int>(skin.size()) - 1; i >= 0; --i)
    SetFakeImageSize(skin[i].path, SizeOf(i).first, SizeOf(i).second);
  // It starts false, so the check at the end shows that the load sets it.
  PreviewGraphOwned = false;

  LoadSkinImages();

  std::vector<std::pair<std::string, std::string>> expected;
  for (const SkinEntry& entry : skin) {
    expected.emplace_back("LoadGraph", entry.path);
    // A sheet or strip is loaded whole first, then divided from the same path.
    if (!entry.image) expected.emplace_back("LoadDividedGraph", entry.path);
  }
  EXPECT_EQ(Loads(), expected);

  for (int i = 0; i < static_cast<int>(skin.size()); ++i) {
    const SkinEntry& e = skin[i];
    SCOPED_TRACE(std::to_string(i + 1) + " " + e.path);
    // The four _null.png records all take index 0's size, 80 x 12.
    const int size = std::string(e.path) == "_graphic/_null.png" ? 0 : i;
    const int w = SizeOf(size).first;
    const int h = SizeOf(size).second;
    if (e.image) {
      // Whole images record their file path; divided cells record "path#k".
      EXPECT_EQ(RecordedGraphPath(e.image->handle), e.path);
      EXPECT_TRUE(IsGraphLive(e.image->handle));
      EXPECT_EQ(e.image->width, w);
      EXPECT_EQ(e.image->height, h);
    } else if (e.sheet) {
      EXPECT_EQ(RecordedGraphPath(e.sheet->cells[0]), std::string(e.path) + "#0");
      EXPECT_EQ(RecordedGraphPath(e.sheet->cells[15]), std::string(e.path) + "#15");
      // Sheets are cut 4 across and 4 down: a_flash.png at index 20 is 880 x 92, giving 220 x 23
      // cells.
      EXPECT_EQ(e.sheet->cellWidth, w / 4);
      EXPECT_EQ(e.sheet->cellHeight, h / 4);
    } else {
      EXPECT_EQ(RecordedGraphPath(e.digits->digits[9]), std::string(e.path) + "#9");
      // The strip is cut 10 across at full height: index 37 is 1560 x 160, giving cells of 156 x
      // 160.
      EXPECT_EQ(e.digits->cellWidth, w / 10);
      EXPECT_EQ(e.digits->cellHeight, h);
    }
  }
  // Loading marks the preview placeholder as owned.
  EXPECT_TRUE(PreviewGraphOwned);
}

TEST_F(SkinTest, PlaceholderRecordsHoldHandlesOfTheirOwn) {
  SetFakeImageSize("_graphic/_null.png", 16, 9);
  LoadSkinImages();
  // All four come from the same file, yet each placeholder gets its own handle, so releasing one
  // leaves the others live.
  const int handles[] = {BackgroundGraph.handle, PreviewGraph.handle, NullImage.handle, BgaGraph.handle};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(handles[i], handles[j]);

  // A full load releases the background placeholder; the others stay valid.
  DeleteGraph(BackgroundGraph.handle);
  EXPECT_TRUE(IsGraphLive(PreviewGraph.handle));
  EXPECT_TRUE(IsGraphLive(NullImage.handle));
  EXPECT_TRUE(IsGraphLive(BgaGraph.handle));
}

struct CutCase {
  int width;
  int height;
  int cellWidth;  // 0: too small to cut, no cell is loaded
  int cellHeight;
};

TEST_F(SkinTest, SheetsAreCutIntoSixteenCellsInReadingOrder) {
  // Cells are width / 4 by height / 4, rounded down, so 510 x 300 gives 127 x 75. Less than 4 in
  // either direction gives no cells.
  const CutCase cases[] = {{512, 512, 128, 128}, {510, 300, 127, 75}, {4, 4, 1, 1}, {3, 64, 0, 0}, {64, 3, 0, 0}};
  const std::string path = "_graphic/a_flash.png";
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ResetRecording();
    SetFakeImageSize(path, c.width, c.height);

    // Loads one sheet on its own, without the rest of the skin.
    const AnimationSheet sheet = LoadAnimationSheet(path);

    const auto wholes = RecordedCallsOf("LoadGraph");
    ASSERT_EQ(wholes.size(), 1u);
    // args[0] of the whole load is its handle.
    const int whole = static_cast<int>(wholes[0].args[0]);
    EXPECT_FALSE(IsGraphLive(whole));  // the whole image only served to learn the size
    // A fresh sheet starts its frame counter at 0.
    EXPECT_EQ(sheet.frameCounter, 0);
    EXPECT_EQ(sheet.cellWidth, c.cellWidth);
    EXPECT_EQ(sheet.cellHeight, c.cellHeight);
    const auto divided = RecordedCallsOf("LoadDividedGraph");
    if (c.cellWidth == 0) {
      EXPECT_TRUE(divided.empty());
      for (int cell : sheet.cells) EXPECT_EQ(cell, -1);
      continue;
    }
    ASSERT_EQ(divided.size(), 1u);
    EXPECT_EQ(divided[0].text, path);
    // The divided load asks for 16 cells, 4 across and 4 down, at the computed size; its last
    // argument matches cells[0].
    EXPECT_EQ(divided[0].args, (std::vector<long long>{16, 4, 4, c.cellWidth, c.cellHeight, sheet.cells[0]}));
    // Cell k is the k-th in reading order.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(RecordedGraphPath(sheet.cells[k]), path + "#" + std::to_string(k));
  }
}

TEST_F(SkinTest, DigitStripIsCutIntoTenCellsAcross) {
  // Ten cells across at full height: 259 / 10 = 25, and anything under 10 wide gives none.
  const CutCase cases[] = {{250, 40, 25, 40}, {259, 40, 25, 40}, {10, 1, 1, 1}, {9, 40, 0, 0}};
  const std::string path = "_graphic/max_number.png";
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ResetRecording();
    SetFakeImageSize(path, c.width, c.height);
    // A non-zero counter shows that the load resets it.
    MaxNumberDigits.counter = 5;

    // The strip is loaded through the full skin load, so its calls are picked out by path.
    LoadSkinImages();

    EXPECT_EQ(MaxNumberDigits.counter, 0);
    EXPECT_EQ(MaxNumberDigits.cellWidth, c.cellWidth);
    EXPECT_EQ(MaxNumberDigits.cellHeight, c.cellHeight);
    std::vector<RecordedCall> divided;
    for (const RecordedCall& call : RecordedCallsOf("LoadDividedGraph"))
      if (call.text == path) divided.push_back(call);
    if (c.cellWidth == 0) {
      EXPECT_TRUE(divided.empty());
      for (int digit : MaxNumberDigits.digits) EXPECT_EQ(digit, -1);
      continue;
    }
    ASSERT_EQ(divided.size(), 1u);
    EXPECT_EQ(divided[0].args, (std::vector<long long>{10, 10, 1, c.cellWidth, c.cellHeight, MaxNumberDigits.digits[0]}));
    for (int d = 0; d < 10; ++d)
      EXPECT_EQ(RecordedGraphPath(MaxNumberDigits.digits[d]), path + "#" + std::to_string(d));
    // The strip's whole-image handle is released as well.
    for (const RecordedCall& call : RecordedCallsOf("LoadGraph")) {
      if (call.text != path) continue;
      EXPECT_FALSE(IsGraphLive(static_cast<int>(call.args[0])));
    }
  }
}

TEST_F(SkinTest, MissingFilesLeaveInvalidHandlesAndNoSize) {
  const std::vector<SkinEntry> skin = SkinList();
  for (const SkinEntry& e : skin) {
    // Every record is first filled with 5 and 99, so the reset to -1 and 0 on a missing file is
    // visible.
    if (e.image) *e.image = ImageRecord{5, 99, 99};
    if (e.sheet) {
      e.sheet->cells[3] = 5;
      e.sheet->cellWidth = e.sheet->cellHeight = 99;
    }
    if (e.digits) {
      e.digits->digits[3] = 5;
      e.digits->cellWidth = e.digits->cellHeight = 99;
    }
  }
  // One file present among the missing ones.
  SetFakeImageSize("_graphic/line.png", 12, 34);

  LoadSkinImages();

  for (const SkinEntry& e : skin) {
    SCOPED_TRACE(e.path);
    // line.png is the one file present; it is checked after the loop.
    if (std::string(e.path) == "_graphic/line.png") continue;
    if (e.image) {
      EXPECT_EQ(e.image->handle, -1);
      EXPECT_EQ(e.image->width, 0);
      EXPECT_EQ(e.image->height, 0);
    }
    if (e.sheet) {
      for (int cell : e.sheet->cells) EXPECT_EQ(cell, -1);
      EXPECT_EQ(e.sheet->cellWidth, 0);
      EXPECT_EQ(e.sheet->cellHeight, 0);
    }
    if (e.digits) {
      for (int digit : e.digits->digits) EXPECT_EQ(digit, -1);
      EXPECT_EQ(e.digits->cellWidth, 0);
      EXPECT_EQ(e.digits->cellHeight, 0);
    }
  }
  EXPECT_TRUE(IsGraphLive(LineImage.handle));
  // line.png keeps its 12 x 34 size.
  EXPECT_EQ(LineImage.width, 12);
  EXPECT_EQ(LineImage.height, 34);
  EXPECT_EQ(LiveGraphCount(), 1);  // no temporary sheet handle is left behind
}

TEST_F(SkinTest, StartUpGoesOnWithoutAnySkinFile) {
  // With no skin file at all, start-up still returns 0, presents twice, posts the welcome notice
  // and leaves image handles at -1.
  EXPECT_EQ(InitializeViewer(), 0);
  EXPECT_EQ(RecordedCallsOf("PresentScreen").size(), 2u);
  EXPECT_EQ(NoticeText, "Welcome to Corvana Lisk. (Press 'F1' Help)");
  EXPECT_EQ(LineImage.handle, -1);
  EXPECT_EQ(NullImage.handle, -1);
}

TEST_F(SkinTest, EffectRecordsStartInactive) {
  // Every slot and lane row is set active first, so the load's reset to inactive is visible.
  for (FlashSlot& slot : FlashSlots) slot.active = 1;
  for (int row = 0; row < LaneRowCount; ++row) UpperLongLanes[row].active = LowerLongLanes[row].active = 1;

  LoadSkinImages();

  for (const FlashSlot& slot : FlashSlots) EXPECT_EQ(slot.active, 0);
  for (int row = 0; row < LaneRowCount; ++row) {
    EXPECT_EQ(UpperLongLanes[row].active, 0) << row;
    EXPECT_EQ(LowerLongLanes[row].active, 0) << row;
  }
}

}  // namespace
