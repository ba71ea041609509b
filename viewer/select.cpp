// Select screen keys; owner of the selection.
#include "viewer/select.h"

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "viewer/config.h"
#include "viewer/keys.h"
#include "viewer/screen.h"

// Written by the select keys, the list rebuild and the loading step; reset by ResetSelection.
int SelectedIndex = 0;
std::string CurrentPatternFile;

namespace {

// After every move, also one that wrapped or stayed: the panel follows the selection.
void UpdateSelectHeader() {
  if (ViewerConfig.loadpreviewforselect == 0) return;
  int i = SelectedEntry();
  if (ViewerConfig.loadpreviewatonce != 0) {
    CopyPatternHeader(SelectHeader, HeaderCache[i]);
    ReleasePreviewGraph();
    PreviewGraph.handle = HeaderCache[i].previewGraph;
    PreviewGraphOwned = false;
  } else {
    ReadPatternHeader(PatternFileNames[i]);
  }
}

}  // namespace

void ResetSelection() {
  SelectedIndex = 0;
  CurrentPatternFile.clear();
}

int SelectedEntry() {
  if (SelectedIndex < 0 || SelectedIndex >= MaxPatternFiles) return 0;
  return SelectedIndex;
}

void HandleSelectKeys() {
  if (!Down(KeyEscape)) {
    EscLatch = 0;
  } else if (EscLatch == 0) {
    // The latch keeps the same press from quitting once the viewer reads the keys again.
    ScreenState = ScreenViewer;
    EscLatch = 1;
  }
  if (Down(KeyReturn)) ScreenState = ScreenLoading;
  if (Down(KeyF5)) ScreenState = ScreenListRebuild;

  if (Down(KeyUp) && UpDownLatch == 0) {
    UpDownLatch = 1;
    --SelectedIndex;
    if (SelectedIndex < 0) SelectedIndex = LastPatternIndex < 0 ? 0 : LastPatternIndex;
    UpdateSelectHeader();
  } else if (Down(KeyDown) && UpDownLatch == 0) {
    UpDownLatch = 1;
    ++SelectedIndex;
    if (SelectedIndex > LastPatternIndex) SelectedIndex = 0;
    UpdateSelectHeader();
  }
  if (!Down(KeyUp) && !Down(KeyDown)) UpDownLatch = 0;
}
