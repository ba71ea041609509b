// Font handles over SDL_ttf, and text drawing through the text cache.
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

struct FontRecord {
  TTF_Font* face = nullptr;  // nullptr: the slot is free
  int generation = 1;
};

// Open fonts; written by CreateFontToHandle and DeleteFont, emptied by StopFonts.
FontRecord Fonts[MaxFonts];
// SDL_ttf is started by the first font and stopped by StopFonts.
int TtfStarted = 0;
// The default face's files (regular, bold), looked up once per start; reset by StopFonts.
FaceFile DefaultFaces[2];
int DefaultFaceKnown[2] = {0, 0};

FontRecord* FindFont(int font) {
  if (font < 0) return nullptr;
  FontRecord& record = Fonts[font & (MaxFonts - 1)];
  if (!record.face || record.generation != (font >> FontSlotBits)) return nullptr;
  return &record;
}

bool FindFace(const char* family, int bold, FaceFile* face) {
  if (family && *family) return FindFaceFile(family, bold, face);
  if (!DefaultFaceKnown[bold]) {
    if (!FindFaceFile("", bold, &DefaultFaces[bold])) return false;
    DefaultFaceKnown[bold] = 1;
  }
  *face = DefaultFaces[bold];
  return true;
}

void CloseFont(int slot) {
  FontRecord& record = Fonts[slot];
  DropCachedTexts((record.generation << FontSlotBits) | slot);
  TTF_CloseFont(record.face);
  record.face = nullptr;
  record.generation = record.generation + 1 < FontGenerationLimit ? record.generation + 1 : 1;
}
}  // namespace

// size below 1 takes 16 pixels, above 512 is held at 512. The bold face follows
// IsBoldThickness; a family without a bold face is emboldened, italic is slanted. fontType,
// charSet, edgeSize and reuse are not used: every font is anti-aliased.
int CreateFontToHandle(const char* face, int size, int thickness, int, int, int, int italic,
                       int) {
  if (!MainRenderer()) return -1;
  int slot = 0;
  while (slot < MaxFonts && Fonts[slot].face) ++slot;
  if (slot == MaxFonts) return -1;
  if (!TtfStarted) {
    if (TTF_Init() != 0) return -1;
    TtfStarted = 1;
  }
  int pixels = size < 1 ? DefaultFontSize : std::min(size, MaxFontSize);
  int bold = IsBoldThickness(pixels, thickness);
  FaceFile file;
  if (!FindFace(face, bold, &file)) return -1;
  TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
  if (!font) return -1;
  TTF_SetFontStyle(font, (bold && !file.bold ? TTF_STYLE_BOLD : 0) |
                             (italic ? TTF_STYLE_ITALIC : 0));
  Fonts[slot].face = font;
  return (Fonts[slot].generation << FontSlotBits) | slot;
}

void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font) {
  SDL_Renderer* renderer = MainRenderer();
  FontRecord* record = FindFont(font);
  if (!renderer || !record || DrawAlpha() == 0) return;
  if (x < -SafeCoordinate || x > SafeCoordinate || y < -SafeCoordinate || y > SafeCoordinate)
    return;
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
  if (FindFont(font)) CloseFont(font & (MaxFonts - 1));
}

void StopFonts() {
  for (int slot = 0; slot < MaxFonts; ++slot)
    if (Fonts[slot].face) CloseFont(slot);
  ClearTextCache();
  if (TtfStarted) TTF_Quit();
  TtfStarted = 0;
  DefaultFaceKnown[0] = DefaultFaceKnown[1] = 0;
  StopFaceLookup();
}
