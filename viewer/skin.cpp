// Skin loading; owner of the skin records.
#include "viewer/skin.h"

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "viewer/effects.h"

// Filled once by LoadSkinImages; emptied by ResetSkinRecords.
ImageRecord LaneBase1Image;
ImageRecord LaneBase2Image;
ImageRecord LaneBaseMeasureImage;
ImageRecord HelpImage;
ImageRecord EdgeFlashImage;
ImageRecord LineImage;
ImageRecord LineGraphImage;
ImageRecord NoteNormalImage;
ImageRecord NoteHoldImage;
ImageRecord NoteHoldLineImage;
ImageRecord FlashLongLine1Image;
ImageRecord FlashLongLine2Image;
ImageRecord NoteRepeatImage;
ImageRecord NoteRepeatLineImage;
ImageRecord NoteRepeatLongImage;
ImageRecord NoteChainStartImage;
AnimationSheet FlashSheet;
AnimationSheet FlashRepeatSheet;
AnimationSheet FlashLongSheet;
AnimationSheet FlashLongStartSheet;
AnimationSheet FlashRepeatStartSheet;
AnimationSheet FlashDragLongSheet;
AnimationSheet NoteNormalSheet;
AnimationSheet NoteHoldSheet;
AnimationSheet NoteHoldLineSheet;
AnimationSheet NoteRepeatStartSheet;
AnimationSheet NoteRepeatSheet;
AnimationSheet NoteRepeatLineSheet;
AnimationSheet NoteRepeatLongSheet;
AnimationSheet NoteChainStartSheet;
AnimationSheet NoteChainLineSheet;
AnimationSheet NoteChainSheet;
ImageRecord MaxFontImage;
DigitStrip MaxNumberDigits;

namespace {

// The grid of every animation sheet: 4 across by 4 down gives the 16 cells of
// AnimationSheet::cells.
constexpr int SheetAcross = 4;
constexpr int SheetDown = 4;

// A missing or unreadable file leaves handle -1 and a size of 0 x 0 (the size query fails).
ImageRecord LoadImageRecord(const std::string& path) {
  // Width and height start at 0, so a failed size query leaves the record at 0 x 0.
  ImageRecord image{LoadGraph(path), 0, 0};
  GetGraphSize(image.handle, &image.width, &image.height);
  return image;
}

// Loads path cut into across x down equal cells in reading order. The whole image is loaded once
// for its size; cells are (width / across) x (height / down). A missing file, or an image too
// small to give a cell one pixel, leaves every cell -1 and the cell size 0 x 0.
void LoadCells(const std::string& path, int across, int down, int* cells, int* cellWidth, int* cellHeight) {
  // count cells are written into cells, so the array must hold across * down entries: 16 for a
  // sheet and DigitCount for a digit strip.
  const int count = across * down;
  const int whole = LoadGraph(path);
  int width = 0;
  int height = 0;
  GetGraphSize(whole, &width, &height);
  // Every cell is set to -1 first, so a divided load that is skipped still leaves each cell marked
  // as missing.
  for (int i = 0; i < count; ++i) cells[i] = -1;
  // Integer division drops the leftover pixels. For example, a 130 x 100 image cut 4 x 4 gives
  // cells of 32 x 25, and the rightmost two pixel columns belong to no cell.
  if (width / across > 0 && height / down > 0)
    LoadDividedGraph(path, count, across, down, width / across, height / down, cells);
  *cellWidth = 0;
  *cellHeight = 0;
  // The cell size is read from the first cell. If cells[0] is still -1, the query fails and the
  // zeros set just before are kept.
  GetGraphSize(cells[0], cellWidth, cellHeight);
  // The whole image was needed only for its size, so it is deleted here. The divided cells keep
  // their own handles.
  DeleteGraph(whole);
}

// The digit cells form one row, so a 200 x 30 image gives ten digits of 20 x 30 each. The counter
// starts at 0.
DigitStrip LoadDigitStrip(const std::string& path) {
  DigitStrip strip;
  strip.counter = 0;
  LoadCells(path, DigitCount, 1, strip.digits, &strip.cellWidth, &strip.cellHeight);
  return strip;
}

// One record per file in load order; exactly one of image, sheet and digits is set.
struct SkinFile {
  // A path relative to the folder the file is read from. PrefetchSkinImages puts a folder in front
  // of it, and LoadSkinImages uses it as written.
  const char* path;
  ImageRecord* image;
  AnimationSheet* sheet;
  DigitStrip* digits;
};
// PrefetchSkinImages announces the loads in this order and LoadSkinImages makes them in the same
// order, so the two lists match. The _null.png entries give the media records (background,
// preview, null, BGA) their start-up image.
const SkinFile SkinFiles[] = {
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

}  // namespace

// The frame counter starts at 0. A missing file gives 16 cells of -1 and a cell size of 0 x 0.
AnimationSheet LoadAnimationSheet(const std::string& path) {
  AnimationSheet sheet;
  sheet.frameCounter = 0;
  LoadCells(path, SheetAcross, SheetDown, sheet.cells, &sheet.cellWidth, &sheet.cellHeight);
  return sheet;
}

// Only FlashRepeat and FlashRepeatStart have sheets of their own. Every other kind, including
// unknown values, draws with FlashSheet.
const AnimationSheet& FlashSheetOf(int flashKind) {
  if (flashKind == FlashRepeat) return FlashRepeatSheet;
  if (flashKind == FlashRepeatStart) return FlashRepeatStartSheet;
  return FlashSheet;
}

void PrefetchSkinImages(const std::string& folder) {
  // A sheet or a strip is loaded twice: whole for its size, then divided.
  std::vector<std::string> loads;
  for (const SkinFile& file : SkinFiles) {
    std::string path = folder;
    // A slash is added only when the folder is non-empty and does not already end in one. For
    // example, "skin" gives "skin/_graphic/line.png", and "" gives "_graphic/line.png".
    if (!path.empty() && path.back() != '/') path += '/';
    path += file.path;
    loads.push_back(path);
    // An entry with no image pointer is a sheet or a digit strip. LoadCells reads such a file
    // twice, so its path is announced twice to keep the two lists in step.
    if (!file.image) loads.push_back(path);
  }
  // All paths go to the prefetch in one call, in the same order as the loads that follow.
  PrefetchGraphs(loads);
}

void LoadSkinImages() {
  for (const SkinFile& file : SkinFiles) {
    // The bare relative path is used, so the file is read from the working directory at the moment
    // of the call.
    if (file.image) *file.image = LoadImageRecord(file.path);
    if (file.sheet) *file.sheet = LoadAnimationSheet(file.path);
    if (file.digits) *file.digits = LoadDigitStrip(file.path);
  }
  // PreviewGraph now holds its own _null.png handle. UpdateSelectHeader clears this mark when it
  // borrows a handle from HeaderCache instead.
  PreviewGraphOwned = true;

  // DragSlots are inactive from the start of the run and are left alone here.
  for (FlashSlot& slot : FlashSlots) slot.active = 0;
  // The long-lane effects of both halves, LaneRowCount rows each, start inactive.
  for (int row = 0; row < LaneRowCount; ++row) {
    UpperLongLanes[row].active = 0;
    LowerLongLanes[row].active = 0;
  }
}

void ResetSkinRecords() {
  // Covers the skin-only records. The media records that SkinFiles also fills (BackgroundGraph,
  // PreviewGraph, NullImage, HeaderGraph, BgaGraph) are left untouched here.
  for (ImageRecord* image : {&LaneBase1Image, &LaneBase2Image, &LaneBaseMeasureImage, &HelpImage,
       &EdgeFlashImage, &LineImage, &LineGraphImage, &NoteNormalImage, &NoteHoldImage, &NoteHoldLineImage,
       &FlashLongLine1Image, &FlashLongLine2Image, &NoteRepeatImage, &NoteRepeatLineImage,
       &NoteRepeatLongImage, &NoteChainStartImage, &MaxFontImage})
    *image = ImageRecord{};
  // Default values also zero each sheet's frame counter and set its cells to 0 rather than -1.
  for (AnimationSheet* sheet : {&FlashSheet, &FlashRepeatSheet, &FlashLongSheet, &FlashLongStartSheet,
       &FlashRepeatStartSheet, &FlashDragLongSheet, &NoteNormalSheet, &NoteHoldSheet, &NoteHoldLineSheet,
       &NoteRepeatStartSheet, &NoteRepeatSheet, &NoteRepeatLineSheet, &NoteRepeatLongSheet,
       &NoteChainStartSheet, &NoteChainLineSheet, &NoteChainSheet})
    *sheet = AnimationSheet{};
  // The digit handles, the counter and the cell size all return to 0.
  MaxNumberDigits = DigitStrip{};
}
