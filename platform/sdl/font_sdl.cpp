// Font handles over SDL_ttf, and text drawing through the text cache. A font's face is looked up
// and opened on one opener thread, so that start-up goes on while the large faces load; the first
// use of the handle waits for it. Faces are opened and closed only while no other open runs, as
// FreeType asks of one library; drawing with an open face may go on meanwhile.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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

enum class FontState { Free, Opening, Open };

struct FontRecord {
  FontState state = FontState::Free;
  TTF_Font* face = nullptr;  // set when Open
  int generation = 1;
};

// What the opener needs to open one font.
struct FontRequest {
  int slot = 0;
  std::string family;  // empty: the default face
  int pixels = 0;
  int bold = 0;
  int italic = 0;
};

// Fonts; slots are taken by CreateFontToHandle, filled by the opener, freed by DeleteFont, a failed
// open and StopFonts. A record's state and face change only under FontLock.
FontRecord Fonts[MaxFonts];
std::mutex FontLock;
std::condition_variable FontChanged;
// Requests not yet started and whether the opener is busy with one; under FontLock.
std::deque<FontRequest> OpenQueue;
bool OpenerBusy = false;
bool StopOpener = false;
// Started by the first font, joined by StopFonts; drawing thread only.
std::thread Opener;
// SDL_ttf is started by the first font and stopped by StopFonts.
int TtfStarted = 0;
// The default face's files (regular, bold), looked up once per start by the opener; reset by
// StopFonts once the opener has stopped.
FaceFile DefaultFaces[2];
int DefaultFaceKnown[2] = {0, 0};

bool FindFace(const char* family, int bold, FaceFile* face) {
  if (family && *family) return FindFaceFile(family, bold, face);
  if (!DefaultFaceKnown[bold]) {
    if (!FindFaceFile("", bold, &DefaultFaces[bold])) return false;
    DefaultFaceKnown[bold] = 1;
  }
  *face = DefaultFaces[bold];
  return true;
}

// Under FontLock: the slot back to free, with a new generation so old handles stay dead.
void FreeSlot(FontRecord& record) {
  record.state = FontState::Free;
  record.face = nullptr;
  record.generation = record.generation + 1 < FontGenerationLimit ? record.generation + 1 : 1;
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

// Opens one requested font; nullptr when no face is found or it cannot be opened.
TTF_Font* OpenFont(const FontRequest& request) {
  FaceFile file;
  if (!FindFace(request.family.empty() ? nullptr : request.family.c_str(), request.bold, &file))
    return nullptr;
  TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), request.pixels, file.index);
  if (!font) return nullptr;
  FitLineHeight(font, request.pixels);
  TTF_SetFontStyle(font, (request.bold && !file.bold ? TTF_STYLE_BOLD : 0) |
                             (request.italic ? TTF_STYLE_ITALIC : 0));
  return font;
}

void OpenerMain() {
  std::unique_lock<std::mutex> lock(FontLock);
  for (;;) {
    FontChanged.wait(lock, [] { return StopOpener || !OpenQueue.empty(); });
    if (OpenQueue.empty()) break;  // stopping, and nothing left to open
    const FontRequest request = OpenQueue.front();
    OpenQueue.pop_front();
    OpenerBusy = true;
    lock.unlock();
    TTF_Font* font = OpenFont(request);
    lock.lock();
    OpenerBusy = false;
    FontRecord& record = Fonts[request.slot];
    if (font) {
      record.face = font;
      record.state = FontState::Open;
    } else {
      FreeSlot(record);  // the handle draws nothing from now on
    }
    FontChanged.notify_all();
  }
  SDL_TLSCleanup();  // the error text a failed open left; SDL frees it only for its own threads
}

// Under FontLock (held by lock): waits until no font is being opened or waits to be.
void WaitForOpener(std::unique_lock<std::mutex>& lock) {
  FontChanged.wait(lock, [] { return OpenQueue.empty() && !OpenerBusy; });
}

// The open font of a handle, after waiting for its open; nullptr for a handle that is not an
// open font (never made, released, or its face failed to open).
FontRecord* FindFont(int font) {
  if (font < 0) return nullptr;
  FontRecord& record = Fonts[font & (MaxFonts - 1)];
  std::unique_lock<std::mutex> lock(FontLock);
  const int generation = font >> FontSlotBits;
  FontChanged.wait(lock, [&] { return record.state != FontState::Opening || record.generation != generation; });
  if (record.state != FontState::Open || record.generation != generation) return nullptr;
  return &record;
}

// Closes an open font; no face is being opened meanwhile.
void CloseFont(int slot) {
  FontRecord& record = Fonts[slot];
  DropCachedTexts((record.generation << FontSlotBits) | slot);
  std::unique_lock<std::mutex> lock(FontLock);
  WaitForOpener(lock);
  TTF_CloseFont(record.face);
  FreeSlot(record);
}

// Starts the opener thread if it is not running; false when it cannot be started.
bool StartOpener() {
  if (Opener.joinable()) return true;
  StopOpener = false;
  try {
    Opener = std::thread(OpenerMain);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}
}  // namespace

// size below 1 takes 16 pixels, above 512 is held at 512. The bold face follows
// IsBoldThickness; a family without a bold face is emboldened, italic is slanted. fontType,
// charSet, edgeSize and reuse are not used: every font is anti-aliased. The face is opened on the
// opener thread; a face that is not found or does not open leaves a handle that draws nothing.
int CreateFontToHandle(const char* face, int size, int thickness, int, int, int, int italic,
                       int) {
  if (!MainRenderer()) return -1;
  if (!TtfStarted) {
    if (TTF_Init() != 0) return -1;
    TtfStarted = 1;
  }
  if (!StartOpener()) return -1;
  FontRequest request;
  request.family = face ? face : "";
  request.pixels = size < 1 ? DefaultFontSize : std::min(size, MaxFontSize);
  request.bold = IsBoldThickness(request.pixels, thickness);
  request.italic = italic ? 1 : 0;
  std::lock_guard<std::mutex> lock(FontLock);
  int slot = 0;
  while (slot < MaxFonts && Fonts[slot].state != FontState::Free) ++slot;
  if (slot == MaxFonts) return -1;
  request.slot = slot;
  Fonts[slot].state = FontState::Opening;
  OpenQueue.push_back(std::move(request));
  FontChanged.notify_all();
  return (Fonts[slot].generation << FontSlotBits) | slot;
}

void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer || DrawAlpha() == 0) return;
  if (x < -SafeCoordinate || x > SafeCoordinate || y < -SafeCoordinate || y > SafeCoordinate)
    return;
  // Last: it may wait for the face to open.
  FontRecord* record = FindFont(font);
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
  if (FindFont(font)) CloseFont(font & (MaxFonts - 1));
}

void StopFonts() {
  if (Opener.joinable()) {
    {
      std::lock_guard<std::mutex> lock(FontLock);
      StopOpener = true;
    }
    FontChanged.notify_all();
    Opener.join();  // opens what was asked first
  }
  for (int slot = 0; slot < MaxFonts; ++slot)
    if (Fonts[slot].state == FontState::Open) CloseFont(slot);
  ClearTextCache();
  if (TtfStarted) TTF_Quit();
  TtfStarted = 0;
  DefaultFaceKnown[0] = DefaultFaceKnown[1] = 0;
  StopFaceLookup();
}
