// Skin loading; owner of the skin records.
#include "viewer/skin.h"

// Filled once by LoadSkinImages.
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

// TODO(start-up issue)
void LoadSkinImages() {}
AnimationSheet LoadAnimationSheet(const std::string&) { return {}; }
