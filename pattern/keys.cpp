// The key handler of the full load and the reload: header keys, note lines, tempo lines, media.
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/movie.h"
#include "platform/sound.h"

namespace {

const char* const NullImagePath = "_graphic/_null.png";
const char* const DefaultHeaderPath = "_graphic/header.png";

// "p" value: measure (columns 0-2), lane (column 4), then the grid from column 6. The free-record
// search starts at cursor, which every record before is known to use.
void AppendNotes(std::string_view value, int& cursor) {
  if (value.size() <= 6) return;
  const std::string_view grid = value.substr(6);
  // A single-cell grid has no spacing: it stores nothing, so every stored note has divisions >= 2.
  if (grid.size() < 2) return;
  const int measure = TextToInt(value.substr(0, 3));
  const int lane = TextToInt(value.substr(4, 1));
  const int divisions = static_cast<int>(grid.size());
  const int spacing = TicksPerMeasure / (divisions - 1);
  for (int k = 0; k < divisions; ++k) {
    const char cell = grid[k];
    if (cell == '0' || cell == '-') continue;
    const int slot = FindFreeNoteSlotFrom(cursor);
    if (slot < 0) {
      cursor = MaxNotes;
      return;  // table full: the rest of the line is dropped
    }
    NoteRecord& note = NoteTable[slot];
    note.lane = lane;
    note.measure = measure;
    note.kind.assign(1, cell);
    note.divisions = divisions;
    note.step = k + 1;
    note.tick = (measure - 1) * TicksPerMeasure + spacing * k;
    cursor = slot + 1;
  }
}

// "b" value: measure:tempo:grid.
void AppendTempoChange(std::string_view value) {
  const int slot = FindFreeBpmSlot();
  if (slot < 0) return;  // table full: the line is dropped
  const size_t npos = std::string_view::npos;
  const size_t first = value.find(':', 1);
  const size_t second = first == npos ? npos : value.find(':', first + 1);
  // Without a ":" after position 0 there is no tempo field: the tempo reads as 0.0.
  const std::string_view tempo = first == npos ? std::string_view() : value.substr(first + 1, second - first - 1);
  const std::string_view grid = second == npos ? value : value.substr(second + 1);

  BpmChange& change = BpmTable[slot];
  change.measure = TextToDouble(value.substr(0, first));
  change.bpm = TextToDouble(tempo);
  const size_t one = grid.find('1');
  if (one == npos) {
    // A grid without "1" puts the change at the start of its measure.
    change.gridPosition = 1.0;
    change.gridDenominator = 2.0;
  } else {
    change.gridPosition = static_cast<double>(one + 1);
    change.gridDenominator = static_cast<double>(grid.size() + 1);
  }
}

// Loads "./patterns/" + value as background; the placeholder when that fails.
void LoadBackground(std::string_view value) {
  ReleaseGraph(BackgroundGraph.handle);
  BackgroundGraph.handle = LoadGraph("./patterns/" + std::string(value));
  if (BackgroundGraph.handle == -1) BackgroundGraph.handle = LoadGraph(NullImagePath);
}

void LoadHeaderImage(std::string_view value) {
  ReleaseGraph(HeaderGraph.handle);
  HeaderGraph.handle = LoadGraph("./_graphic/header_" + std::string(value) + ".png");
  if (HeaderGraph.handle == -1) HeaderGraph.handle = LoadGraph(DefaultHeaderPath);
}

void OpenBgaMovie(std::string_view value) {
  ReleaseGraph(BgaGraph.handle);
  BgaGraph.handle = OpenMovieGraph("./patterns/" + std::string(value));
  PlayHeader.hasBga = BgaGraph.handle != -1 ? 1 : 0;
  if (BgaGraph.handle == -1) BgaGraph.handle = LoadGraph(NullImagePath);
}

void LoadMusic(std::string_view value) {
  if (BgmSound != -1) DeleteSound(BgmSound);
  BgmSound = LoadSound("./patterns/" + std::string(value), 3);
}

PatternKey ApplyMediaKey(std::string_view key, std::string_view value) {
  if (key == "background") {
    LoadBackground(value);
    return PatternKey::Background;
  }
  if (key == "header") {
    LoadHeaderImage(value);
    return PatternKey::Header;
  }
  if (key == "bga") {
    OpenBgaMovie(value);
    return PatternKey::Bga;
  }
  if (key == "bgm") {
    LoadMusic(value);
    return PatternKey::Bgm;
  }
  return PatternKey::None;
}

}  // namespace

PatternKey ApplyPatternKey(std::string_view key, std::string_view value, PatternKeySet keys, int* noteCursor) {
  if (key == "p") {
    int cursor = 0;
    AppendNotes(value, noteCursor ? *noteCursor : cursor);
    return PatternKey::NoteLine;
  }
  if (key == "b") {
    AppendTempoChange(value);
    return PatternKey::TempoLine;
  }
  if (key == "title") {
    PlayHeader.title = value;
    return PatternKey::Title;
  }
  if (key == "artist") {
    PlayHeader.artist = value;
    return PatternKey::Artist;
  }
  if (key == "genre") {
    PlayHeader.genre = value;
    return PatternKey::Genre;
  }
  if (key == "pattern") {
    PlayHeader.pattern = value;
    return PatternKey::Pattern;
  }
  if (key == "creator") {
    PlayHeader.creator = value;
    return PatternKey::Creator;
  }
  if (key == "measure" || key == "major") {
    PlayHeader.measureScale = TextToDouble(value);
    return key == "measure" ? PatternKey::Measure : PatternKey::Major;
  }
  if (key == "level") {
    PlayHeader.level = TextToInt(value);
    return PatternKey::Level;
  }
  if (key == "offset") {
    PlayHeader.offset = TextToDouble(value);
    return PatternKey::Offset;
  }
  if (key == "bgaoffset") {
    PlayHeader.bgaOffset = TextToDouble(value);
    return PatternKey::BgaOffset;
  }
  if (key == "bpm") {
    PlayHeader.bpm = TextToDouble(value);
    BpmTable[0] = BpmChange{PlayHeader.bpm, 1.0, 2.0, 1.0, BpmTable[0].timeMs, BpmTable[0].scrollTick};
    return PatternKey::Bpm;
  }
  return keys == PatternKeySet::WithMedia ? ApplyMediaKey(key, value) : PatternKey::None;
}
