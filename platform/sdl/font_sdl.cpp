// Font handles over SDL_ttf, and text drawing through the text cache. A font's face is looked up
// and opened when the handle first draws, on the drawing thread; a font never drawn is never
// opened.
#include <algorithm>

#include "platform/font.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/font_internal.h"
#include "platform/sdl/graphics_internal.h"

namespace {
constexpr int MaxFonts = 64;
constexpr int FontSlotBits = 6;  // 1 << FontSlotBits == MaxFonts
constexpr int FontGenerationLimit = 1 << 20;
constexpr int DefaultFontSize = 16;
constexpr int MaxFontSize = 512;
constexpr int SafeCoordinate = 1 << 15;
static_assert((1 << FontSlotBits) == MaxFonts);

// Asked: made, its face not opened yet.
enum class FontState { Free, Asked, Open };

struct FontRecord {
  FontState state = FontState::Free;
  std::string family;  // empty: the default face
  int pixels = 0;
  int bold = 0;
  int italic = 0;
  TTF_Font* face = nullptr;  // set when Open
  int generation = 1;
};

// Fonts; slots are taken by CreateFontToHandle, opened by their first draw, freed by DeleteFont,
// a failed open and StopFonts. Drawing thread only.
FontRecord Fonts[MaxFonts];
// SDL_ttf is started by the first font and stopped by StopFonts.
int TtfStarted = 0;
// Faces opened so far; never reset.
int OpenCount = 0;
// The default face's files (regular, bold), looked up once per start; reset by StopFonts.
FaceFile DefaultFaces[2];
int DefaultFaceKnown[2] = {0, 0};

bool FindFace(const std::string& family, int bold, FaceFile* face) {
  if (!family.empty()) return FindFaceFile(family, bold, face);
  if (!DefaultFaceKnown[bold]) {
    if (!FindFaceFile("", bold, &DefaultFaces[bold])) return false;
    DefaultFaceKnown[bold] = 1;
  }
  *face = DefaultFaces[bold];
  return true;
}

// The slot back to free, with a new generation so old handles stay dead.
void FreeSlot(FontRecord& record) {
  const int generation = record.generation + 1 < FontGenerationLimit ? record.generation + 1 : 1;
  record = FontRecord{};
  record.generation = generation;
}

// The size of a font is the height of its line, ascent and descent together, as the screen
// layouts space their lines; a face whose line is taller than its em (the CJK faces: about 1.45 em)
// is set smaller until its line fits.
void FitLineHeight(TTF_Font* font, int pixels) {
  const int height = TTF_FontHeight(font);
  if (height <= pixels) return;
  int em = std::max(1, pixels * pixels / height);  // pixels <= 512: no overflow
  if (TTF_SetFontSize(font, em) != 0) return;
  while (em > 1 && TTF_FontHeight(font) > pixels && TTF_SetFontSize(font, em - 1) == 0) --em;
}

// Opens the face a record asks for; nullptr when no face is found or it cannot be opened.
TTF_Font* OpenFace(const FontRecord& record) {
  FaceFile file;
  if (!FindFace(record.family, record.bold, &file)) return nullptr;
  TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), record.pixels, file.index);
  if (!font) return nullptr;
  ++OpenCount;
  FitLineHeight(font, record.pixels);
  TTF_SetFontStyle(font, (record.bold && !file.bold ? TTF_STYLE_BOLD : 0) |
                             (record.italic ? TTF_STYLE_ITALIC : 0));
  return font;
}

// The record of a live handle (asked or open), nullptr for -1, a released or stale handle.
FontRecord* FindRecord(int font) {
  if (font < 0) return nullptr;
  FontRecord& record = Fonts[font & (MaxFonts - 1)];
  if (record.state == FontState::Free || record.generation != font >> FontSlotBits) return nullptr;
  return &record;
}

// The open font of a handle, opening its face on first use; nullptr for a handle that is not a
// live font or whose face failed to open (the handle is released then).
FontRecord* FindOpenFont(int font) {
  FontRecord* record = FindRecord(font);
  if (!record || record->state == FontState::Open) return record;
  record->face = OpenFace(*record);
  if (!record->face) {
    FreeSlot(*record);
    return nullptr;
  }
  record->state = FontState::Open;
  return record;
}

// Closes an open font or forgets an unopened one, and frees its slot.
void ReleaseFont(int slot) {
  FontRecord& record = Fonts[slot];
  if (record.state == FontState::Open) {
    DropCachedTexts((record.generation << FontSlotBits) | slot);
    TTF_CloseFont(record.face);
  }
  FreeSlot(record);
}
}  // namespace

// size below 1 takes 16 pixels, above 512 is held at 512. The bold face follows
// IsBoldThickness; a family without a bold face is emboldened, italic is slanted. fontType,
// charSet, edgeSize and reuse are not used: every font is anti-aliased. The face is opened by the
// first draw; a face that is not found or does not open leaves a handle that draws nothing.
int CreateFontToHandle(const char* face, int size, int thickness, int, int, int, int italic,
                       int) {
  if (!MainRenderer()) return -1;
  if (!TtfStarted) {
    if (TTF_Init() != 0) return -1;
    TtfStarted = 1;
  }
  int slot = 0;
  while (slot < MaxFonts && Fonts[slot].state != FontState::Free) ++slot;
  if (slot == MaxFonts) return -1;
  FontRecord& record = Fonts[slot];
  record.state = FontState::Asked;
  record.family = face ? face : "";
  record.pixels = size < 1 ? DefaultFontSize : std::min(size, MaxFontSize);
  record.bold = IsBoldThickness(record.pixels, thickness);
  record.italic = italic ? 1 : 0;
  return (record.generation << FontSlotBits) | slot;
}

void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer || DrawAlpha() == 0) return;
  if (x < -SafeCoordinate || x > SafeCoordinate || y < -SafeCoordinate || y > SafeCoordinate)
    return;
  // Last: it may open the face.
  FontRecord* record = FindOpenFont(font);
  if (!record) return;
  int width = 0;
  int height = 0;
  SDL_Texture* texture = CachedText(font, record->face, text, &width, &height);
  if (!texture) return;
  SDL_SetTextureColorMod(texture, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
  SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(DrawAlpha()));
  SDL_Rect target{x, y, width, height};
  SDL_RenderCopy(renderer, texture, nullptr, &target);
}

void DeleteFont(int font) {
  if (FindRecord(font)) ReleaseFont(font & (MaxFonts - 1));
}

void StopFonts() {
  for (int slot = 0; slot < MaxFonts; ++slot)
    if (Fonts[slot].state != FontState::Free) ReleaseFont(slot);
  ClearTextCache();
  if (TtfStarted) TTF_Quit();
  TtfStarted = 0;
  DefaultFaceKnown[0] = DefaultFaceKnown[1] = 0;
  StopFaceLookup();
}

int FaceOpenCount() { return OpenCount; }
