// The pattern list and the header cache of the select screen.
#include <algorithm>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "pattern/settings.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace {

// Releases the picture entry i owns, if any; NullImage's handle is never released here.
void ReleaseCacheEntryPreview(int i) {
  if (HeaderCacheOwnsPreview[i]) ReleaseGraph(HeaderCache[i].previewGraph);
  HeaderCacheOwnsPreview[i] = false;
}

// Reads the header of entry i into the cache; its preview is loaded by LoadCachePreview.
void ReadCacheEntryHeader(int i) {
  ReadPatternHeader(PatternFileNames[i]);
  ReleaseCacheEntryPreview(i);  // normally released by the rebuild already
  CopyPatternHeader(HeaderCache[i], SelectHeader);
}

// Loads the preview of entry i; a failed load shares NullImage's picture.
void LoadCachePreview(int i) {
  const std::string& path = HeaderCache[i].backgroundPath;
  const int handle = path.empty() ? -1 : LoadGraph(path);
  HeaderCacheOwnsPreview[i] = handle != -1;
  HeaderCache[i].previewGraph = handle != -1 ? handle : NullImage.handle;
}

}  // namespace

void PrefetchFirstListPreview() {
  if (ViewerConfig.loadgraphicforselect == 0 || ViewerConfig.loadpreviewatonce != 0) return;
  const std::vector<std::string> names = ListFolder("./patterns/*.ckl");
  if (names.empty()) return;
  // The header read loads the picture of every "background" line, the last one kept.
  std::vector<std::string> previews;
  PatternFileReader reader(names[0]);
  PatternLine line;
  while (ReadPatternLine(reader, line))
    if (line.key == "background") previews.push_back("./patterns/" + std::string(line.value));
  if (!previews.empty()) PrefetchGraphs(previews);
}

void BuildPatternList() {
  const std::vector<std::string> names = ListFolder("./patterns/*.ckl");
  // Beyond 199 matching entries only the first 199 of the listing are kept.
  const int count = static_cast<int>(std::min<size_t>(names.size(), MaxPatternFiles - 1));
  for (int i = 0; i < count; ++i) PatternFileNames[i] = names[i];
  PatternFileNames[count].assign(1, '-');
  LastPatternIndex = count - 1;

  const bool cached = ViewerConfig.loadpreviewforselect != 0 && ViewerConfig.loadpreviewatonce != 0;
  if (!cached) {
    ReadPatternHeader(PatternFileNames[0]);
    return;
  }
  // Every header first, so that the previews can be decoded in parallel before they are loaded.
  std::vector<std::string> previews;
  for (int i = 0; i < count; ++i) {
    ReadCacheEntryHeader(i);
    if (!HeaderCache[i].backgroundPath.empty()) previews.push_back(HeaderCache[i].backgroundPath);
  }
  PrefetchGraphs(previews);
  for (int i = 0; i < count; ++i) LoadCachePreview(i);
  ReleasePrefetchedGraphs();
  // An empty list shows the never-filled header, not what an earlier build left in entry 0.
  CopyPatternHeader(SelectHeader, count > 0 ? HeaderCache[0] : PatternHeader{});
}

void ReleaseCachedPreviews() {
  for (int i = 0; i < MaxPatternFiles; ++i) {
    ReleaseCacheEntryPreview(i);
    HeaderCache[i].previewGraph = -1;
  }
  if (!PreviewGraphOwned) ReleasePreviewGraph();  // it borrowed one of the entries' handles
}
