// Skin images of "_graphic/", loaded once at start-up.
#pragma once
#include <string>

#include "pattern/records.h"

constexpr int SheetCellCount = 16;  // 4 x 4
constexpr int DigitCount = 10;

struct AnimationSheet {
  int cells[SheetCellCount] = {};  // reading order: 0..3 top row, 15 bottom-right
  int frameCounter = 0;
  int cellWidth = 0;
  int cellHeight = 0;
};

struct DigitStrip {
  int digits[DigitCount] = {};  // digits[d] shows d
  int counter = 0;
  int cellWidth = 0;
  int cellHeight = 0;
};

// Skin records; filled once by LoadSkinImages, never changed afterwards. A missing file leaves -1.
// A record whose file is missing keeps width and height 0.
extern ImageRecord LaneBase1Image;        // base_1.png, LaneBaseMode 1
extern ImageRecord LaneBase2Image;        // base_2.png, LaneBaseMode 2
extern ImageRecord LaneBaseMeasureImage;  // base_measure1.png, LaneBaseMode 0
extern ImageRecord HelpImage;             // help.png
extern ImageRecord EdgeFlashImage;        // edgeflash.png
extern ImageRecord LineImage;             // line.png, the sweep line
extern ImageRecord LineGraphImage;        // linegraph.png, its trail
extern ImageRecord NoteNormalImage;       // note_1_normal.png, size only
extern ImageRecord NoteHoldImage;         // note_2_hold.png, size only
extern ImageRecord NoteHoldLineImage;     // note_2_holdline.png, height only
extern ImageRecord FlashLongLine1Image;   // flash_longline_1.png
extern ImageRecord FlashLongLine2Image;   // flash_longline_2.png
extern ImageRecord NoteRepeatImage;       // note_3_repeat.png, width only
extern ImageRecord NoteRepeatLineImage;   // note_3_repeatline.png, height only
extern ImageRecord NoteRepeatLongImage;   // note_3_repeatlong.png, height only
extern ImageRecord NoteChainStartImage;   // note_4_chainstart.png, size only
extern AnimationSheet FlashSheet;             // a_flash.png
extern AnimationSheet FlashRepeatSheet;       // a_flash_repeat.png
extern AnimationSheet FlashLongSheet;         // a_flash_long.png
extern AnimationSheet FlashLongStartSheet;    // a_flash_longstart.png
extern AnimationSheet FlashRepeatStartSheet;  // a_flash_repeatstart.png
extern AnimationSheet FlashDragLongSheet;     // a_flash_draglong.png
extern AnimationSheet NoteNormalSheet;        // a_note_1_normal.png
extern AnimationSheet NoteHoldSheet;          // a_note_2_hold.png
extern AnimationSheet NoteHoldLineSheet;      // a_note_2_holdline.png
extern AnimationSheet NoteRepeatStartSheet;   // a_note_3_repeatstart.png
extern AnimationSheet NoteRepeatSheet;        // a_note_3_repeat.png
extern AnimationSheet NoteRepeatLineSheet;    // a_note_3_repeatline.png
extern AnimationSheet NoteRepeatLongSheet;    // a_note_3_repeatlong.png
extern AnimationSheet NoteChainStartSheet;    // a_note_4_chainstart.png
extern AnimationSheet NoteChainLineSheet;     // a_note_4_chainline.png
extern AnimationSheet NoteChainSheet;         // a_note_4_chain.png
extern ImageRecord MaxFontImage;              // max_font.png, combo caption
extern DigitStrip MaxNumberDigits;            // max_number.png

// The sheet of a flash kind: a_flash_repeat, a_flash_repeatstart, or a_flash for any other value.
const AnimationSheet& FlashSheetOf(int flashKind);

// Announces every load LoadSkinImages makes, in its order, to the picture prefetch, as paths under
// folder (empty: the working directory), so the files decode in parallel before it runs.
void PrefetchSkinImages(const std::string& folder);
// Loads the 39 skin records in order (media records get their start-up images) and marks the
// effect records inactive.
void LoadSkinImages();
// Every skin record back to its empty value before LoadSkinImages (handles 0, sizes 0).
void ResetSkinRecords();
// Loads a 4 x 4 sheet: cells of (width / 4) x (height / 4), reading order.
AnimationSheet LoadAnimationSheet(const std::string& path);
