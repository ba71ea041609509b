// The header-only read for the select screen.
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "pattern/settings.h"
#include "platform/graphics.h"

namespace {

// "background" of the header read: keep the path for the list builder, or load the preview.
void ApplyHeaderBackground(std::string_view value) {
  // With graphics off for the select screen, "background" lines are ignored entirely.
  if (ViewerConfig.loadgraphicforselect == 0) return;
  std::string path = "./patterns/" + std::string(value);
  // In the cached mode only the path is kept; the list builder loads it later with the other
  // previews.
  if (ViewerConfig.loadpreviewatonce != 0) {
    SelectHeader.backgroundPath = std::move(path);
    return;
  }
  ReleasePreviewGraph();  // only the last "background" line's picture stays
  PreviewGraph.handle = LoadGraph(path);
  // The placeholder counts as owned too, so it is released like a loaded picture.
  if (PreviewGraph.handle == -1) PreviewGraph.handle = LoadGraph("_graphic/_null.png");
  PreviewGraphOwned = true;
}

void ApplyHeaderKey(std::string_view key, std::string_view value) {
  if (key == "title") {
    SelectHeader.title = value;
  } else if (key == "artist") {
    SelectHeader.artist = value;
  } else if (key == "genre") {
    SelectHeader.genre = value;
  } else if (key == "pattern") {
    SelectHeader.pattern = value;
  } else if (key == "creator") {
    SelectHeader.creator = value;
  } else if (key == "level") {
    // A non-numeric level reads as 0.
    SelectHeader.level = TextToInt(value);
  } else if (key == "background") {
    ApplyHeaderBackground(value);
  }
}

}  // namespace

// Every field is reset before the read, so that keys missing from this file do not keep the
// previous header's values. Creator falls back to "Unknown".
void ReadPatternHeader(std::string name) {
  ReleasePreviewGraph();
  SelectHeader.title.clear();
  SelectHeader.artist.clear();
  SelectHeader.genre.clear();
  SelectHeader.pattern.clear();
  SelectHeader.backgroundPath.clear();
  SelectHeader.level = 0;
  SelectHeader.creator = "Unknown";

  PatternFileReader reader(name);
  PatternLine line;
  while (ReadPatternLine(reader, line)) ApplyHeaderKey(line.key, line.value);
}
