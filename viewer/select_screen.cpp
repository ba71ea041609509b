// Drawing of the list rebuild, the select screen and the loading screen.
#include <string>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/config.h"
#include "viewer/draw.h"
#include "viewer/layout.h"
#include "viewer/notice.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/startup.h"

namespace {

// Colour of the selected list entry and of every header panel text. Grey is used for the other
// list entries.
constexpr unsigned Green = 0x00FF00;
constexpr unsigned Grey = 0x999999;

// True only when both preview options are on. In that case previews come from HeaderCache rather
// than PreviewGraph, the same split UpdateSelectHeader makes when the selection moves.
bool CachedMode() {
  return ViewerConfig.loadpreviewforselect != 0 && ViewerConfig.loadpreviewatonce != 0;
}

// The file name up to its first ".": "a.b.ckl" gives "a", ".x" gives "".
std::string PatternLabel(const std::string& name) { return name.substr(0, name.find('.')); }

// The preview is drawn at alpha 128, half opacity. Blending goes back to none afterwards so that
// the list and the panel draw opaque.
void DrawPreview() {
  SetDrawBlendMode(BlendAlpha, 128);
  if (CachedMode()) {
    // The cached handle is stretched over the whole design rectangle. In the other branch,
    // PreviewGraph is drawn at its own size from the corner.
    DrawDesignStretched(0, 0, DesignWidth, DesignHeight, HeaderCache[SelectedEntry()].previewGraph);
  } else {
    DrawDesignImage(0, 0, PreviewGraph);
  }
  SetDrawBlendMode(BlendNone, 255);
}

// Every entry up to the "-" end entry, the selected one always at y 504.
void DrawPatternList() {
  // Stops at the end of the table or at the first "-" entry, whichever comes first.
  for (int i = 0; i < MaxPatternFiles && PatternFileNames[i] != "-"; ++i) {
    // The list scrolls so that the selected entry sits at 504. For example, with SelectedIndex 3,
    // entry 0 is at 504 - 108 = 396 and entry 4 is at 540.
    double y = 504.0 + 36.0 * (static_cast<double>(i) - SelectedIndex);
    DrawDesignText(15, y, PatternLabel(PatternFileNames[i]), i == SelectedIndex ? Green : Grey,
                   TextFont);
  }
}

void DrawHeaderPanel() {
  SetDrawBlendMode(BlendAlpha, 128);
  // A half-transparent black box behind the panel texts, from design point (640, 840) to the
  // bottom-right corner of the design.
  DrawFilledBox(ToScreenX(640), ToScreenY(840), ToScreenX(DesignWidth), ToScreenY(DesignHeight),
                0x000000);
  SetDrawBlendMode(BlendNone, 255);
  DrawDesignText(640, 840, SelectHeader.genre, Green, PanelFont);
  DrawDesignText(640, 880, SelectHeader.title, Green, PanelTitleFont);
  DrawDesignText(640, 960, SelectHeader.artist, Green, PanelFont);
  DrawDesignText(640, 1000, FormatText("Ckl File by %s", SelectHeader.creator.c_str()), Green,
                 PanelFont);
  DrawDesignText(640, 1040,
                 FormatText("%s Pattern / Lv%d", SelectHeader.pattern.c_str(), SelectHeader.level),
                 Green, PanelFont);
}

}  // namespace

// The whole rebuild runs inside one frame, with a wait text before each step. The frame then goes
// back to the select screen with the first entry selected.
void DrawListRebuildScreen() {
  ShowWaitText("Initialize Ckl file list.");
  ReleaseCachedPreviews();  // also makes PreviewGraph forget a handle it borrowed from the cache
  ShowWaitText("Ckl file list is Making. Please Wait.");
  BuildPatternList();
  SelectedIndex = 0;
  ScreenState = ScreenSelect;
}

void DrawSelectScreen() {
  // The preview picture needs both options. The header panel below needs only
  // loadpreviewforselect.
  if (ViewerConfig.loadpreviewforselect != 0 && ViewerConfig.loadgraphicforselect != 0) DrawPreview();
  DrawPatternList();
  if (ViewerConfig.loadpreviewforselect != 0) DrawHeaderPanel();
}

// Presents its own "Now Loading..." frame before LoadPattern runs, because the load holds this
// frame until it returns. DrawScreenFrame presents once more afterwards.
void DrawLoadingScreen() {
  ClearDrawScreen();
  DrawDesignImage(0, 0, PreviewGraph);
  DrawDesignText(0, 0, "Now Loading...", White, TextFont);
  PresentScreen();
  std::string name = PatternFileNames[SelectedEntry()];
  double seconds = LoadPattern(name);
  // CurrentPatternFile is set only after LoadPattern returns. After that, the reload keys read the
  // pattern again from this name.
  CurrentPatternFile = name;
  PostNotice(FormatText("Read File Complete, (Name : %s / Time : %0.3fsec)", CurrentPatternFile.c_str(),
                        seconds));
  ScreenState = ScreenViewer;
}
