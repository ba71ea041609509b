// The full load of a pattern for play and the reload without media.
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/sound.h"

namespace {

// Which of the lines that have default images occurred in a file.
struct MediaLines {
  bool background = false;
  bool header = false;
};

// Reads every line of "./patterns/" + name through the key handler, then ends the read as both
// readers do: the first tempo into PlayHeader, the file closed, the chart statistics.
MediaLines ReadPatternBody(const std::string& name, PatternKeySet keys) {
  MediaLines seen;
  {
    PatternFileReader reader(name);
    PatternLine line;
    int noteCursor = 0;  // the reset has just freed every note record
    while (ReadPatternLine(reader, line)) {
      PatternKey key = ApplyPatternKey(line.key, line.value, keys, &noteCursor);
      if (key == PatternKey::Background) seen.background = true;
      if (key == PatternKey::Header) seen.header = true;
    }
    PlayHeader.bpm = BpmTable[0].bpm;
  }
  ComputeComboAndMaxScore();
  ComputeTempoTimes();
  return seen;
}

}  // namespace

double LoadPattern(std::string name) {
  const double startMs = GetMilliseconds();
  ReleaseGraph(BackgroundGraph.handle);
  ReleaseGraph(BgaGraph.handle);
  ReleaseGraph(HeaderGraph.handle);
  if (BgmSound != -1) DeleteSound(BgmSound);
  BgmSound = -1;  // released handles are never released again
  PlayHeader.hasBga = 0;

  ResetPatternData();
  MediaLines seen = ReadPatternBody(name, PatternKeySet::WithMedia);

  if (!seen.background) BackgroundGraph.handle = LoadGraph("_graphic/_null.png");
  if (!seen.header) HeaderGraph.handle = LoadGraph("_graphic/header.png");
  return (GetMilliseconds() - startMs) / 1000.0;
}

void ReloadPatternWithoutMedia(std::string name) {
  ResetPatternData();
  ReadPatternBody(name, PatternKeySet::WithoutMedia);
}
