// Cache of rendered texts: a set-associative table of textures, so a text drawn every frame is
// rasterised once. A hit costs one hash and a few compares, and allocates nothing.
#include <cstdint>

#include "platform/sdl/backend.h"
#include "platform/sdl/font_internal.h"

namespace {
constexpr int TextCacheSets = 64;
constexpr int TextCacheWays = 16;  // room for a select list of 200 entries plus the header texts

struct TextEntry {
  int used = 0;
  int font = -1;
  uint64_t hash = 0;
  std::string text;
  SDL_Texture* texture = nullptr;  // nullptr: the text rendered to nothing
  int width = 0;
  int height = 0;
  uint64_t lastUse = 0;
};

// The cache; filled by CachedText, emptied by DropCachedTexts and ClearTextCache.
TextEntry TextEntries[TextCacheSets * TextCacheWays];
// Counts every lookup (the age of an entry) and every rasterisation; never reset.
uint64_t UseClock = 0;
int RasterCount = 0;

uint64_t HashText(int font, const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  hash ^= static_cast<uint64_t>(static_cast<uint32_t>(font)) * 0x9E3779B97F4A7C15ull;
  hash ^= hash >> 29;
  return hash;
}

void Forget(TextEntry& entry) {
  if (entry.texture) SDL_DestroyTexture(entry.texture);
  entry.texture = nullptr;
  entry.used = 0;
  entry.font = -1;
  entry.text.clear();
}
}  // namespace

SDL_Texture* CachedText(int font, TTF_Font* face, const std::string& text, int* width,
                        int* height) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer || text.empty()) return nullptr;
  uint64_t hash = HashText(font, text);
  TextEntry* set = &TextEntries[(hash % TextCacheSets) * TextCacheWays];
  TextEntry* victim = &set[0];
  for (int way = 0; way < TextCacheWays; ++way) {
    TextEntry& entry = set[way];
    if (entry.used && entry.hash == hash && entry.font == font && entry.text == text) {
      entry.lastUse = ++UseClock;
      *width = entry.width;
      *height = entry.height;
      return entry.texture;
    }
    if (victim->used && (!entry.used || entry.lastUse < victim->lastUse)) victim = &entry;
  }
  Forget(*victim);
  ++RasterCount;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (surface) {
    victim->texture = SDL_CreateTextureFromSurface(renderer, surface);
    victim->width = surface->w;
    victim->height = surface->h;
    SDL_FreeSurface(surface);
    if (victim->texture) SDL_SetTextureBlendMode(victim->texture, SDL_BLENDMODE_BLEND);
  }
  victim->used = 1;
  victim->font = font;
  victim->hash = hash;
  victim->text = text;
  victim->lastUse = ++UseClock;
  *width = victim->width;
  *height = victim->height;
  return victim->texture;
}

void DropCachedTexts(int font) {
  for (TextEntry& entry : TextEntries)
    if (entry.used && entry.font == font) Forget(entry);
}

void ClearTextCache() {
  for (TextEntry& entry : TextEntries)
    if (entry.used) Forget(entry);
}

int TextRasterCount() { return RasterCount; }

int CachedTextCount() {
  int count = 0;
  for (const TextEntry& entry : TextEntries) count += entry.used;
  return count;
}
