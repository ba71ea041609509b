// Divided images on real pixels: every cell shows exactly its own part of the sheet.
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"

namespace {

// Each pixel of the sheet names its own position, so a drawn pixel tells where it came from.
Uint32 PositionColor(int x, int y) {
  return 0xFF000000u | static_cast<Uint32>((x & 0xFF) << 16) | static_cast<Uint32>((y & 0xFF) << 8) |
         static_cast<Uint32>(((x >> 8) << 4) | (y >> 8));
}

struct CellCase {
  const char* name;
  int imageWidth, imageHeight;
  int count, across, down;
  int cell;
  int cellWidth, cellHeight;  // expected size, also what is passed
  int originX, originY;       // expected top-left pixel of the cell in the sheet
};

class DividedCells : public GraphicsTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(DividedCells, CellShowsItsOwnPixels) {
  const CellCase& c = GetParam();
  std::string path = folder.File("sheet.png");
  ASSERT_TRUE(WritePng(path, c.imageWidth, c.imageHeight, PositionColor));
  std::vector<int> cells(c.count);
  ASSERT_EQ(LoadDividedGraph(path, c.count, c.across, c.down, c.cellWidth, c.cellHeight,
                             cells.data()),
            0);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphSize(cells[c.cell], &w, &h), 0);
  EXPECT_EQ(w, c.cellWidth);
  EXPECT_EQ(h, c.cellHeight);
  const int left = 7, top = 5;
  DrawGraphStretched(left, top, left + w, top + h, cells[c.cell], 1);
  std::vector<Uint32> pixels = ReadTarget();
  int wrong = 0;
  for (int y = 0; y < TestScreenHeight; ++y) {
    for (int x = 0; x < TestScreenWidth; ++x) {
      bool inside = x >= left && x < left + w && y >= top && y < top + h;
      Uint32 expected = inside ? PositionColor(c.originX + x - left, c.originY + y - top) : 0;
      if ((At(pixels, x, y) & 0xFFFFFF) != (expected & 0xFFFFFF) && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << At(pixels, x, y)
                      << " expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, DividedCells,
    ::testing::Values(
        CellCase{"sheet top-left", 512, 512, 16, 4, 4, 0, 128, 128, 0, 0},
        CellCase{"sheet top-right", 512, 512, 16, 4, 4, 3, 128, 128, 384, 0},
        CellCase{"sheet second row", 512, 512, 16, 4, 4, 4, 128, 128, 0, 128},
        CellCase{"sheet bottom-right", 512, 512, 16, 4, 4, 15, 128, 128, 384, 384},
        // 510 x 300: cells of 127 x 75; columns 508 and 509 belong to no cell.
        CellCase{"uneven top-right", 510, 300, 16, 4, 4, 3, 127, 75, 381, 0},
        CellCase{"uneven bottom-right", 510, 300, 16, 4, 4, 15, 127, 75, 381, 225},
        // 250 x 40 digit strip: digit d from columns 25d to 25d + 24.
        CellCase{"digit 0", 250, 40, 10, 10, 1, 0, 25, 40, 0, 0},
        CellCase{"digit 7", 250, 40, 10, 10, 1, 7, 25, 40, 175, 0},
        CellCase{"digit 9", 250, 40, 10, 10, 1, 9, 25, 40, 225, 0},
        // Fewer cells than the grid holds: the last one still sits in reading order.
        CellCase{"partial grid", 64, 64, 6, 4, 2, 5, 16, 32, 16, 32}),
    test_support::CaseName());

// Many cells of several sheets drawn in one frame, each from its own sheet and place.
TEST_F(GraphicsTest, InterleavedCellsOfManySheetsStayApart) {
  const int sheets = 4;
  std::vector<std::vector<int>> cells(sheets, std::vector<int>(16));
  for (int s = 0; s < sheets; ++s) {
    std::string path = folder.File("sheet" + std::to_string(s) + ".png");
    ASSERT_TRUE(WritePng(path, 64, 64, [s](int x, int y) {
      return 0xFF000000u | static_cast<Uint32>(s * 60) << 16 | static_cast<Uint32>((y / 16) * 4 + x / 16) * 15 << 8;
    }));
    ASSERT_EQ(LoadDividedGraph(path, 16, 4, 4, 16, 16, cells[s].data()), 0);
  }
  for (int i = 0; i < 16; ++i)
    for (int s = 0; s < sheets; ++s)
      DrawGraphStretched(i * 16, s * 16, i * 16 + 16, s * 16 + 16, cells[s][i], 1);
  std::vector<Uint32> pixels = ReadTarget();
  for (int s = 0; s < sheets; ++s)
    for (int i = 0; i < 16; ++i)
      EXPECT_TRUE(ColorNear(At(pixels, i * 16 + 8, s * 16 + 8),
                            static_cast<Uint32>(s * 60) << 16 | static_cast<Uint32>(i * 15) << 8, 0))
          << "sheet " << s << " cell " << i;
}

}  // namespace
