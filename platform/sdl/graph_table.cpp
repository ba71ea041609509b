// Graph handles: the table of images, cells and movies, and the textures the cells share.
// A handle is (generation << SlotBits) | slot; a released slot's generation moves on, so a stale
// handle never reaches the graph that later takes its slot.
#include <cstdint>

#include "platform/graphics.h"
#include "platform/picture_size.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"
#include "platform/sdl/picture_load.h"
#include "platform/system.h"

namespace {
constexpr int MaxGraphs = 16384;
constexpr int SlotBits = 14;  // 1 << SlotBits == MaxGraphs
constexpr int GenerationLimit = 1 << 16;  // keeps every handle below 2^30
static_assert((1 << SlotBits) == MaxGraphs);

// One texture made from one image file, drawn by every cell cut from it.
struct SharedTexture {
  SDL_Texture* texture = nullptr;
  int users = 0;  // live graphs that draw from it
  int width = 0;
  int height = 0;
  int opaque = 0;
  SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
};

struct GraphRecord {
  int generation = 1;
  int live = 0;
  int textureSlot = -1;  // index into Textures; -1 for a movie
  SDL_Rect source{};
  std::unique_ptr<MovieSource> movie;
  SDL_Texture* movieTexture = nullptr;  // owned; created and replaced by the movie's upload
  SDL_Texture* movieFilteredTexture = nullptr;  // the texture movieScaleMode describes
  SDL_ScaleMode movieScaleMode = SDL_ScaleModeBest;  // Best: not known yet (never set by us)
};

// Graph slots; written by the load, register and delete functions, emptied by ReleaseAllGraphs.
GraphRecord Graphs[MaxGraphs];
// Released graph slots ready for reuse (a stack), and the first slot never used yet.
// Written by AllocateGraph and FreeGraph; they persist across restarts so old handles stay stale.
int FreeGraphSlots[MaxGraphs];
int FreeGraphCount = 0;
int UnusedGraphStart = 0;
// Shared textures and their free slots, kept like the graph slots.
SharedTexture Textures[MaxGraphs];
int FreeTextureSlots[MaxGraphs];
int FreeTextureCount = 0;
int UnusedTextureStart = 0;
// Number of textures with users; written by CreateSharedTexture and DropTextureUser.
int LiveTextures = 0;

int FreeGraphCapacity() { return FreeGraphCount + (MaxGraphs - UnusedGraphStart); }

// A free graph slot marked live, or -1 when the table is full.
int AllocateGraph() {
  int slot = -1;
  if (FreeGraphCount > 0) {
    slot = FreeGraphSlots[--FreeGraphCount];
  } else if (UnusedGraphStart < MaxGraphs) {
    slot = UnusedGraphStart++;
  }
  if (slot >= 0) Graphs[slot].live = 1;
  return slot;
}

int HandleOf(int slot) { return (Graphs[slot].generation << SlotBits) | slot; }

GraphRecord* FindLiveGraph(int graph) {
  if (graph < 0) return nullptr;
  int slot = graph & (MaxGraphs - 1);
  GraphRecord& record = Graphs[slot];
  if (!record.live || record.generation != (graph >> SlotBits)) return nullptr;
  return &record;
}

void DropTextureUser(int textureSlot) {
  SharedTexture& shared = Textures[textureSlot];
  if (--shared.users > 0) return;
  SDL_DestroyTexture(shared.texture);
  shared = SharedTexture{};
  FreeTextureSlots[FreeTextureCount++] = textureSlot;
  --LiveTextures;
}

void FreeGraph(int slot) {
  GraphRecord& record = Graphs[slot];
  if (record.movie) {
    record.movie.reset();
    if (record.movieTexture) SDL_DestroyTexture(record.movieTexture);
  } else if (record.textureSlot >= 0) {
    DropTextureUser(record.textureSlot);
  }
  int generation = record.generation + 1;
  record = GraphRecord{};
  record.generation = generation < GenerationLimit ? generation : 1;
  FreeGraphSlots[FreeGraphCount++] = slot;
}

// The texture of an image file, or -1: a new one with no users yet, or, for a file the prefetch
// batch has turned into a texture already, that one (the batch holds a user of it).
int CreateSharedTexture(const std::string& path) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer) return -1;
  if (FreeTextureCount == 0 && UnusedTextureStart >= MaxGraphs) return -1;
  PictureClaim claim = LoadPicture(path);
  DecodedPicture& picture = claim.picture;
  if (!picture.refusal.empty()) WriteLog(RefusedPictureLogLine(path, picture.refusal));
  if (claim.batchTexture && *claim.batchTexture >= 0) {
    SDL_FreeSurface(picture.surface);
    return *claim.batchTexture;
  }
  if (!picture.surface) return -1;
  const int width = picture.surface->w;
  const int height = picture.surface->h;
  // The pixels are in ARGB8888 order whatever format the surface names.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
  const SDL_Surface* pixels = picture.surface;
  if (texture && SDL_UpdateTexture(texture, nullptr, pixels->pixels, pixels->pitch) != 0) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  SDL_FreeSurface(picture.surface);
  if (!texture) return -1;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  int slot = FreeTextureCount > 0 ? FreeTextureSlots[--FreeTextureCount] : UnusedTextureStart++;
  SharedTexture& shared = Textures[slot];
  shared.texture = texture;
  shared.users = 0;
  shared.width = width;
  shared.height = height;
  shared.opaque = picture.opaque;
  shared.scaleMode = SDL_ScaleModeBest;
  ApplyScaleMode(texture, &shared.scaleMode);
  ++LiveTextures;
  if (claim.batchTexture) {
    *claim.batchTexture = slot;
    ++shared.users;
  }
  return slot;
}

// Gives back a texture that a failed load made and nobody uses.
void DiscardUnusedTexture(int textureSlot) {
  if (Textures[textureSlot].users > 0) return;
  Textures[textureSlot].users = 1;
  DropTextureUser(textureSlot);
}

int AddCell(int textureSlot, SDL_Rect source) {
  int slot = AllocateGraph();
  Graphs[slot].textureSlot = textureSlot;
  Graphs[slot].source = source;
  ++Textures[textureSlot].users;
  return HandleOf(slot);
}
}  // namespace

int LoadGraph(const std::string& path) {
  if (FreeGraphCapacity() == 0) return -1;
  int textureSlot = CreateSharedTexture(path);
  if (textureSlot < 0) return -1;
  const SharedTexture& shared = Textures[textureSlot];
  return AddCell(textureSlot, SDL_Rect{0, 0, shared.width, shared.height});
}

// Invalid divisions (no cells, a cell of no size, more cells than across x down, or cells
// reaching past the image) load nothing: -1 with every handle set to -1.
int LoadDividedGraph(const std::string& path, int count, int across, int down, int cellWidth,
                     int cellHeight, int* handles) {
  if (!handles || count <= 0) return -1;
  for (int i = 0; i < count; ++i) handles[i] = -1;
  if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0) return -1;
  if (count > static_cast<int64_t>(across) * down || count > FreeGraphCapacity()) return -1;
  int textureSlot = CreateSharedTexture(path);
  if (textureSlot < 0) return -1;
  const SharedTexture& shared = Textures[textureSlot];
  if (static_cast<int64_t>(across) * cellWidth > shared.width ||
      static_cast<int64_t>(down) * cellHeight > shared.height) {
    DiscardUnusedTexture(textureSlot);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    SDL_Rect source{(i % across) * cellWidth, (i / across) * cellHeight, cellWidth, cellHeight};
    handles[i] = AddCell(textureSlot, source);
  }
  return 0;
}

int GetGraphSize(int graph, int* width, int* height) {
  GraphRecord* record = FindLiveGraph(graph);
  if (!record) return -1;
  int w = record->movie ? record->movie->Width() : record->source.w;
  int h = record->movie ? record->movie->Height() : record->source.h;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

int DeleteGraph(int graph) {
  if (!FindLiveGraph(graph)) return -1;
  FreeGraph(graph & (MaxGraphs - 1));
  return 0;
}

int RegisterMovieGraph(std::unique_ptr<MovieSource> source) {
  if (!MainRenderer() || !source) return -1;
  int slot = AllocateGraph();
  if (slot < 0) return -1;
  Graphs[slot].movie = std::move(source);
  return HandleOf(slot);
}

MovieSource* FindMovieSource(int graph) {
  GraphRecord* record = FindLiveGraph(graph);
  return record ? record->movie.get() : nullptr;
}

bool FindGraphPicture(int graph, GraphPicture* picture) {
  GraphRecord* record = FindLiveGraph(graph);
  if (!record) return false;
  if (record->movie) {
    SDL_Renderer* renderer = MainRenderer();
    if (!renderer) return false;
    record->movie->UploadDueFrame(renderer, &record->movieTexture);
    if (!record->movieTexture) return false;
    Uint32 format = 0;
    int w = 0;
    int h = 0;
    if (SDL_QueryTexture(record->movieTexture, &format, nullptr, &w, &h) != 0) return false;
    if (record->movieFilteredTexture != record->movieTexture) {
      record->movieFilteredTexture = record->movieTexture;
      record->movieScaleMode = SDL_ScaleModeBest;
    }
    *picture = GraphPicture{record->movieTexture, SDL_Rect{0, 0, w, h}, w, h,
                            SDL_ISPIXELFORMAT_ALPHA(format) ? 0 : 1, &record->movieScaleMode};
    return true;
  }
  SharedTexture& shared = Textures[record->textureSlot];
  *picture = GraphPicture{shared.texture, record->source, shared.width, shared.height,
                          shared.opaque, &shared.scaleMode};
  return true;
}

void ReleaseAllGraphs() {
  for (int slot = 0; slot < UnusedGraphStart; ++slot)
    if (Graphs[slot].live) FreeGraph(slot);
}

int LiveTextureCount() { return LiveTextures; }

void ReleaseTextureHold(int textureSlot) { DropTextureUser(textureSlot); }
