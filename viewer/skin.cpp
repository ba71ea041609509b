// Skin loading; owner of the skin records.
#include "viewer/skin.h"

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

constexpr int SheetAcross = 4;
constexpr int SheetDown = 4;

// A missing or unreadable file leaves handle -1 and a size of 0 x 0 (the size query fails).
ImageRecord LoadImageRecord(const std::string& path) {
  ImageRecord image{LoadGraph(path), 0, 0};
  GetGraphSize(image.handle, &image.width, &image.height);
  return image;
}

// Loads path cut into across x down equal cells in reading order. The whole image is loaded once
// for its size; cells are (width / across) x (height / down). A missing file, or an image too
// small to give a cell one pixel, leaves every cell -1 and the cell size 0 x 0.
void LoadCells(const std::string& path, int across, int down, int* cells, int* cellWidth, int* cellHeight) {
  const int count = across * down;
  const int whole = LoadGraph(path);
  int width = 0;
  int height = 0;
  GetGraphSize(whole, &width, &height);
  for (int i = 0; i < count; ++i) cells[i] = -1;
  if (width / across > 0 && height / down > 0)
    LoadDividedGraph(path, count, across, down, width / across, height / down, cells);
  *cellWidth = 0;
  *cellHeight = 0;
  GetGraphSize(cells[0], cellWidth, cellHeight);
  DeleteGraph(whole);
}

DigitStrip LoadDigitStrip(const std::string& path) {
  DigitStrip strip;
  strip.counter = 0;
  LoadCells(path, DigitCount, 1, strip.digits, &strip.cellWidth, &strip.cellHeight);
  return strip;
}

}  // namespace

AnimationSheet LoadAnimationSheet(const std::string& path) {
  AnimationSheet sheet;
  sheet.frameCounter = 0;
  LoadCells(path, SheetAcross, SheetDown, sheet.cells, &sheet.cellWidth, &sheet.cellHeight);
  return sheet;
}

const AnimationSheet& FlashSheetOf(int flashKind) {
  if (flashKind == FlashRepeat) return FlashRepeatSheet;
  if (flashKind == FlashRepeatStart) return FlashRepeatStartSheet;
  return FlashSheet;
}

void LoadSkinImages() {
  BackgroundGraph = LoadImageRecord("_graphic/_null.png");
  PreviewGraph = LoadImageRecord("_graphic/_null.png");
  PreviewGraphOwned = true;
  NullImage = LoadImageRecord("_graphic/_null.png");
  LaneBase1Image = LoadImageRecord("_graphic/base_1.png");
  LaneBase2Image = LoadImageRecord("_graphic/base_2.png");
  LaneBaseMeasureImage = LoadImageRecord("_graphic/base_measure1.png");
  HeaderGraph = LoadImageRecord("_graphic/header.png");
  HelpImage = LoadImageRecord("_graphic/help.png");
  EdgeFlashImage = LoadImageRecord("_graphic/edgeflash.png");
  LineImage = LoadImageRecord("_graphic/line.png");
  LineGraphImage = LoadImageRecord("_graphic/linegraph.png");
  NoteNormalImage = LoadImageRecord("_graphic/note_1_normal.png");
  NoteHoldImage = LoadImageRecord("_graphic/note_2_hold.png");
  NoteHoldLineImage = LoadImageRecord("_graphic/note_2_holdline.png");
  FlashLongLine1Image = LoadImageRecord("_graphic/flash_longline_1.png");
  FlashLongLine2Image = LoadImageRecord("_graphic/flash_longline_2.png");
  NoteRepeatImage = LoadImageRecord("_graphic/note_3_repeat.png");
  NoteRepeatLineImage = LoadImageRecord("_graphic/note_3_repeatline.png");
  NoteRepeatLongImage = LoadImageRecord("_graphic/note_3_repeatlong.png");
  NoteChainStartImage = LoadImageRecord("_graphic/note_4_chainstart.png");
  FlashSheet = LoadAnimationSheet("_graphic/a_flash.png");
  FlashRepeatSheet = LoadAnimationSheet("_graphic/a_flash_repeat.png");
  FlashLongSheet = LoadAnimationSheet("_graphic/a_flash_long.png");
  FlashLongStartSheet = LoadAnimationSheet("_graphic/a_flash_longstart.png");
  FlashRepeatStartSheet = LoadAnimationSheet("_graphic/a_flash_repeatstart.png");
  FlashDragLongSheet = LoadAnimationSheet("_graphic/a_flash_draglong.png");
  NoteNormalSheet = LoadAnimationSheet("_graphic/a_note_1_normal.png");
  NoteHoldSheet = LoadAnimationSheet("_graphic/a_note_2_hold.png");
  NoteHoldLineSheet = LoadAnimationSheet("_graphic/a_note_2_holdline.png");
  NoteRepeatStartSheet = LoadAnimationSheet("_graphic/a_note_3_repeatstart.png");
  NoteRepeatSheet = LoadAnimationSheet("_graphic/a_note_3_repeat.png");
  NoteRepeatLineSheet = LoadAnimationSheet("_graphic/a_note_3_repeatline.png");
  NoteRepeatLongSheet = LoadAnimationSheet("_graphic/a_note_3_repeatlong.png");
  NoteChainStartSheet = LoadAnimationSheet("_graphic/a_note_4_chainstart.png");
  NoteChainLineSheet = LoadAnimationSheet("_graphic/a_note_4_chainline.png");
  NoteChainSheet = LoadAnimationSheet("_graphic/a_note_4_chain.png");
  MaxFontImage = LoadImageRecord("_graphic/max_font.png");
  MaxNumberDigits = LoadDigitStrip("_graphic/max_number.png");
  BgaGraph = LoadImageRecord("_graphic/_null.png");

  // DragSlots are inactive from the start of the run and are left alone here.
  for (FlashSlot& slot : FlashSlots) slot.active = 0;
  for (int row = 0; row < LaneRowCount; ++row) {
    UpperLongLanes[row].active = 0;
    LowerLongLanes[row].active = 0;
  }
}

void ResetSkinRecords() {
  for (ImageRecord* image : {&LaneBase1Image, &LaneBase2Image, &LaneBaseMeasureImage, &HelpImage,
       &EdgeFlashImage, &LineImage, &LineGraphImage, &NoteNormalImage, &NoteHoldImage, &NoteHoldLineImage,
       &FlashLongLine1Image, &FlashLongLine2Image, &NoteRepeatImage, &NoteRepeatLineImage,
       &NoteRepeatLongImage, &NoteChainStartImage, &MaxFontImage})
    *image = ImageRecord{};
  for (AnimationSheet* sheet : {&FlashSheet, &FlashRepeatSheet, &FlashLongSheet, &FlashLongStartSheet,
       &FlashRepeatStartSheet, &FlashDragLongSheet, &NoteNormalSheet, &NoteHoldSheet, &NoteHoldLineSheet,
       &NoteRepeatStartSheet, &NoteRepeatSheet, &NoteRepeatLineSheet, &NoteRepeatLongSheet,
       &NoteChainStartSheet, &NoteChainLineSheet, &NoteChainSheet})
    *sheet = AnimationSheet{};
  MaxNumberDigits = DigitStrip{};
}
