// One 1920 x 1080 viewer frame drawn through our graphics layer and by a plain SDL loop on the
// same renderer: a full-screen background and lane base, 400 cells of 128 x 128 from a number of
// sheets (the argument), 40 corner draws, 10 lines of text (one changing every frame), present.
// Run with SDL_VIDEODRIVER=offscreen (GL), dummy (software) or on a display.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/font_internal.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

namespace {
// Width and Height are both the window size and the size of the background and lane base images;
// CellPlace keeps every 128-pixel cell inside them by taking positions modulo Width - 128 and
// Height - 128.
constexpr int Width = 1920;
constexpr int Height = 1080;
// Setup creates this many sheets and CellPlace picks sheet i % sheets, so a benchmark argument
// above 48 would index past plainSheets and cells.
constexpr int MaxSheets = 48;
constexpr int CellCount = 400;
constexpr int CornerCount = 40;
constexpr int TextLines = 10;
constexpr int TextSize = 30;

// Holds each asset twice, as a handle of our layer and as a raw SDL texture made from the same
// PNG, so both loops draw identical pixels; Setup fills it and Teardown frees the SDL side.
struct Media {
  std::string folder;
  // Our layer.
  int background = -1;
  int laneBase = -1;
  int strip = -1;
  // Sixteen handles per sheet: the 512 x 512 sheet as a 4 x 4 grid of 128 x 128 cells, so cell c
  // is column c % 4, row c / 4, the same rectangle PlainFrame cuts by hand.
  int cells[MaxSheets][16];
  int font = -1;
  // Plain SDL.
  SDL_Texture* plainBackground = nullptr;
  SDL_Texture* plainLaneBase = nullptr;
  SDL_Texture* plainStrip = nullptr;
  SDL_Texture* plainSheets[MaxSheets] = {};
  // Its blend mode is set to none in Setup, so the final copy to the window replaces pixels rather
  // than blending them.
  SDL_Texture* plainTarget = nullptr;  // for the plain loop that draws off screen first
  SDL_Texture* plainTexts[TextLines] = {};
  TTF_Font* plainFont = nullptr;
  std::string texts[TextLines];
};
Media M;

// Fills a 32-bit surface pixel by pixel from paint(x, y, seed), stepping rows by pitch because a
// row may be longer than w * 4 bytes, then returns whether IMG_SavePNG succeeded.
bool SavePng(const std::string& path, int w, int h, bool alpha, Uint32 (*paint)(int, int, int),
             int seed) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, w, h, 32, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < w; ++x) row[x] = paint(x, y, seed);
  }
  bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

Uint32 PaintBackground(int x, int y, int) {
  // Opaque; red ramps with x and green with y, blue fixed at 0x40. For x = 960: 960 * 255 / 1920 =
  // 127.
  return 0xFF000000u | static_cast<Uint32>(x * 255 / Width) << 16 | static_cast<Uint32>(y * 255 / Height) << 8 | 0x40;
}
// Bands 20 rows tall; every fifth band (rows 0-19, 100-119, ...) is white at alpha 0xC0 and the
// rest is fully transparent.
Uint32 PaintLaneBase(int, int y, int) { return (y / 20) % 5 == 0 ? 0xC0FFFFFFu : 0x00000000u; }
Uint32 PaintSheet(int x, int y, int seed) {
  // Each 128-pixel cell gets an opaque disc of radius 60 around its centre and is transparent
  // outside it; seed * 5 stays within a byte for seeds below 52.
  int dx = x % 128 - 64, dy = y % 128 - 64;
  Uint32 alpha = dx * dx + dy * dy < 60 * 60 ? 0xFF : 0;
  return alpha << 24 | static_cast<Uint32>(seed * 5) << 16 | static_cast<Uint32>(x / 2) << 8 | y / 2;
}
// The strip is 256 wide, so x always fits the green byte.
Uint32 PaintStrip(int x, int, int) { return 0xFF000000u | static_cast<Uint32>(x) << 8 | 0xFF; }

void Setup() {
  M.folder = test_support::MakeTempFolder("bench_frame");
  if (M.folder.empty()) std::abort();
  // With vsync off, presenting does not wait for the display, so the frame rates measure drawing
  // rather than the refresh rate.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SetLogOutput(0);
  ChangeWindowMode(1);
  SetWindowCaption("bench_frame");
  SetScreenMode(Width, Height, 32, 60);
  // The window settings above are made before InitializePlatform; MainRenderer is only asked for
  // after it.
  if (InitializePlatform() != 0) std::exit(1);
  SetDrawTarget(DrawTargetBack);
  SetBilinearDrawing(1);
  SDL_Renderer* renderer = MainRenderer();

  std::string background = M.folder + "/background.png";
  std::string laneBase = M.folder + "/lanebase.png";
  std::string strip = M.folder + "/strip.png";
  SavePng(background, Width, Height, false, PaintBackground, 0);
  SavePng(laneBase, Width, Height, true, PaintLaneBase, 0);
  SavePng(strip, 256, 32, true, PaintStrip, 0);
  M.background = LoadGraph(background);
  M.laneBase = LoadGraph(laneBase);
  M.strip = LoadGraph(strip);
  M.plainBackground = IMG_LoadTexture(renderer, background.c_str());
  M.plainLaneBase = IMG_LoadTexture(renderer, laneBase.c_str());
  M.plainStrip = IMG_LoadTexture(renderer, strip.c_str());
  // Linear filtering on the plain textures matches SetBilinearDrawing(1) on the layer.
  for (SDL_Texture* t : {M.plainBackground, M.plainLaneBase, M.plainStrip})
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  for (int s = 0; s < MaxSheets; ++s) {
    std::string path = M.folder + "/sheet" + std::to_string(s) + ".png";
    SavePng(path, 512, 512, true, PaintSheet, s);
    LoadDividedGraph(path, 16, 4, 4, 128, 128, M.cells[s]);
    M.plainSheets[s] = IMG_LoadTexture(renderer, path.c_str());
    SDL_SetTextureScaleMode(M.plainSheets[s], SDL_ScaleModeLinear);
  }

  M.plainTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    Width, Height);
  SDL_SetTextureBlendMode(M.plainTarget, SDL_BLENDMODE_NONE);
  // The plain loop opens the face file that FindFaceFile gives for an empty name, at the same size
  // as the layer's font.
  M.font = CreateFontToHandle(nullptr, TextSize, 18, FontTypeAntialiased, -1, -1, 0, -1);
  FaceFile face;
  FindFaceFile("", 0, &face);
  M.plainFont = TTF_OpenFontIndex(face.path.c_str(), TextSize, face.index);
  for (int i = 0; i < TextLines; ++i) {
    // Mixes ASCII and Japanese, rendered as UTF-8, so the text path handles wide glyphs as well.
    M.texts[i] = "Measure:" + std::to_string(i) + " 小節数:1 / Level:12 / 総コンボ数:345";
    SDL_Surface* text = TTF_RenderUTF8_Blended(M.plainFont, M.texts[i].c_str(), {255, 255, 255, 255});
    M.plainTexts[i] = SDL_CreateTextureFromSurface(renderer, text);
    SDL_FreeSurface(text);
  }
}

// The SDL textures are destroyed before ShutdownPlatform because they were created on its
// renderer.
void Teardown() {
  for (SDL_Texture* t : M.plainSheets) SDL_DestroyTexture(t);
  for (SDL_Texture* t : M.plainTexts) SDL_DestroyTexture(t);
  for (SDL_Texture* t : {M.plainBackground, M.plainLaneBase, M.plainStrip, M.plainTarget})
    SDL_DestroyTexture(t);
  TTF_CloseFont(M.plainFont);
  ShutdownPlatform();
  test_support::RemoveTempFolder(M.folder);
}

// Where cell i goes, which sheet and cell it shows.
void CellPlace(int i, int sheets, int* x, int* y, int* sheet, int* cell) {
  *x = (i * 97) % (Width - 128);
  *y = (i * 53) % (Height - 128);
  *sheet = i % sheets;
  *cell = (i * 7) % 16;
}

// Corner draw i: a slanted segment (a parallelogram) or, every fourth, a mirrored head.
void CornerPoints(int i, int p[8]) {
  // x runs over 100..1699 and y over 100..899. For i = 1: x = 141, y = 167, giving the
  // parallelogram (141,151), (441,231), (441,263), (141,183).
  int x = 100 + (i * 41) % 1600, y = 100 + (i * 67) % 800;
  if (i % 4 == 0) {
    // Starting at the top right and going to the top left mirrors the strip; PlainFrame reads
    // p[2], p[3] as the top left corner, with a width of p[0] - p[2] = 128 and a height of p[5] -
    // p[3] = 32.
    int q[8] = {x + 128, y, x, y, x, y + 32, x + 128, y + 32};
    for (int k = 0; k < 8; ++k) p[k] = q[k];
  } else {
    int q[8] = {x, y - 16, x + 300, y + 80 - 16, x + 300, y + 80 + 16, x, y + 16};
    for (int k = 0; k < 8; ++k) p[k] = q[k];
  }
}

// Changes every frame, so text must be rasterised anew each frame. For frame 1500: 1500 / 1440 =
// 1, 1500 / 360 % 4 + 1 = 1, 1500 % 360 = 60, giving "120BPM 1:1:060 [25.000sec]".
std::string StatusLine(long frame) {
  char text[64];
  std::snprintf(text, sizeof text, "120BPM %ld:%01ld:%03ld [%0.3fsec]", frame / 1440,
                frame / 360 % 4 + 1, frame % 360, frame / 60.0);
  return text;
}

// Same content and order as PlainFrame: clear, background, lane base, cells, corner draws, static
// text, status line, present.
void LayerFrame(int sheets, long frame) {
  ClearDrawScreen();
  DrawGraphStretched(0, 0, Width, Height, M.background, 1);
  DrawGraphStretched(0, 0, Width, Height, M.laneBase, 1);
  for (int i = 0; i < CellCount; ++i) {
    int x, y, sheet, cell;
    CellPlace(i, sheets, &x, &y, &sheet, &cell);
    DrawGraphStretched(x, y, x + 128, y + 128, M.cells[sheet][cell], 1);
  }
  for (int i = 0; i < CornerCount; ++i) {
    int p[8];
    CornerPoints(i, p);
    DrawGraphCorners(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], M.strip, 1);
  }
  // Only the first nine lines are static, at y = 93, 133, ..., 413; the status line takes the last
  // slot.
  for (int i = 0; i < TextLines - 1; ++i) DrawTextWithFont(6, 93 + i * 40, M.texts[i], 0xFFFFFF, M.font);
  DrawTextWithFont(6, 1035, StatusLine(frame), 0xFFFFFF, M.font);
  PresentScreen();
}

// viaTarget: drawn into a texture of the screen size, then copied to the window, as a program
// that wants a kept front buffer and any window size would do.
void PlainFrame(int sheets, long frame, bool viaTarget) {
  SDL_Renderer* r = MainRenderer();
  // A null target draws straight to the window.
  SDL_SetRenderTarget(r, viaTarget ? M.plainTarget : nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, M.plainBackground, nullptr, nullptr);
  SDL_RenderCopy(r, M.plainLaneBase, nullptr, nullptr);
  for (int i = 0; i < CellCount; ++i) {
    int x, y, sheet, cell;
    CellPlace(i, sheets, &x, &y, &sheet, &cell);
    // Cell 7 cuts the rectangle at (384, 128): column 7 % 4 = 3, row 7 / 4 = 1.
    SDL_Rect src{(cell % 4) * 128, (cell / 4) * 128, 128, 128};
    SDL_Rect dst{x, y, 128, 128};
    SDL_RenderCopy(r, M.plainSheets[sheet], &src, &dst);
  }
  for (int i = 0; i < CornerCount; ++i) {
    int p[8];
    CornerPoints(i, p);
    if (i % 4 == 0) {
      // The mirrored head's points form an axis-aligned rectangle, so a flipped copy draws it.
      SDL_Rect dst{p[2], p[3], p[0] - p[2], p[5] - p[3]};
      SDL_RenderCopyEx(r, M.plainStrip, nullptr, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL);
    } else {
      // Texture corners in the corner order: top left, top right, bottom right, bottom left; the
      // indices split the quad into triangles 0-1-2 and 0-2-3.
      const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
      SDL_Vertex v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = SDL_Vertex{{static_cast<float>(p[2 * k]), static_cast<float>(p[2 * k + 1])},
                          {255, 255, 255, 255}, {uv[2 * k], uv[2 * k + 1]}};
      const int indices[6] = {0, 1, 2, 0, 2, 3};
      SDL_RenderGeometry(r, M.plainStrip, v, 4, indices, 6);
    }
  }
  for (int i = 0; i < TextLines - 1; ++i) {
    int w, h;
    SDL_QueryTexture(M.plainTexts[i], nullptr, nullptr, &w, &h);
    SDL_Rect dst{6, 93 + i * 40, w, h};
    SDL_RenderCopy(r, M.plainTexts[i], nullptr, &dst);
  }
  // The status line costs a surface render and a texture upload every frame, matching the layer's
  // changing text.
  SDL_Surface* status = TTF_RenderUTF8_Blended(M.plainFont, StatusLine(frame).c_str(), {255, 255, 255, 255});
  SDL_Texture* statusTexture = SDL_CreateTextureFromSurface(r, status);
  // The size is read from the surface before it is freed.
  SDL_Rect dst{6, 1035, status->w, status->h};
  SDL_FreeSurface(status);
  SDL_RenderCopy(r, statusTexture, nullptr, &dst);
  if (viaTarget) {
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderCopy(r, M.plainTarget, nullptr, nullptr);
  }
  SDL_RenderPresent(r);
  // The status texture is destroyed only after present, once its queued copy has been drawn.
  SDL_DestroyTexture(statusTexture);
}

std::string RendererName() {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(MainRenderer(), &info) == 0 ? info.name : "?";
}

void BM_LayerFrame(benchmark::State& state) {
  int sheets = static_cast<int>(state.range(0));
  long frame = 0;
  for (auto _ : state) LayerFrame(sheets, frame++);
  // Runs after the timed loop, so flushing leftover commands is not counted.
  SDL_RenderFlush(MainRenderer());
  // One frame per iteration; kIsRate divides the iteration count by the elapsed time.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.SetLabel(RendererName());
}

void RunPlain(benchmark::State& state, bool viaTarget) {
  int sheets = static_cast<int>(state.range(0));
  long frame = 0;
  for (auto _ : state) PlainFrame(sheets, frame++, viaTarget);
  // The plain loop leaves the window or plainTarget as render target; this restores the layer's
  // back buffer for later benchmarks.
  SetDrawTarget(DrawTargetBack);  // give the layer its back buffer again
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.SetLabel(RendererName());
}
void BM_PlainSdlFrame(benchmark::State& state) { RunPlain(state, false); }
void BM_PlainSdlTargetFrame(benchmark::State& state) { RunPlain(state, true); }

// CPU time of the calling thread only: work done by the GPU or by driver threads is not included.
double ThreadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Blocks of frames of each kind in turn, so a busy machine slows all of them alike. Reports each
// kind's frames per second, the layer's cost over each plain loop (median of the blocks), and
// the drawing thread's own time per frame: with a GPU (or llvmpipe's threads) doing the
// rasterising, that is where the layer's own work shows.
void BM_Interleaved(benchmark::State& state) {
  constexpr int Block = 5;
  int sheets = static_cast<int>(state.range(0));
  long frame = 0;
  std::vector<double> overDirect, overTarget;
  // Indexed by kind: 0 is the plain loop to the window, 1 the plain loop through plainTarget, 2
  // the layer.
  double seconds[3] = {0, 0, 0};
  double cpu[3] = {0, 0, 0};
  long frames = 0;
  // Reading a pixel back waits until the renderer has finished everything queued before it.
  auto sync = [] {
    Uint32 pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(MainRenderer(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  };
  auto time = [&](int kind, auto&& draw) {
    sync();
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadSeconds();
    for (int i = 0; i < Block; ++i) draw();
    sync();
    cpu[kind] += ThreadSeconds() - cpuStart;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds[kind] += elapsed;
    return elapsed;
  };
  for (auto _ : state) {
    double direct = time(0, [&] { PlainFrame(sheets, frame++, false); });
    double target = time(1, [&] { PlainFrame(sheets, frame++, true); });
    // Needed before each layer block because the plain frames just moved the render target.
    SetDrawTarget(DrawTargetBack);
    double layer = time(2, [&] { LayerFrame(sheets, frame++); });
    frames += Block;
    // Per-iteration ratio: a layer block of 60 ms against a plain one of 50 ms gives 0.2, which is
    // reported as 20 %.
    overDirect.push_back(layer / direct - 1);
    overTarget.push_back(layer / target - 1);
  }
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    // Sorts in place and takes the upper middle for an even count; 0 when no blocks ran.
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  // Every kind ran the same number of frames (Block per iteration), so frames / seconds[k] is that
  // kind's frame rate.
  state.counters["plain_fps"] = frames / seconds[0];
  state.counters["plain_target_fps"] = frames / seconds[1];
  state.counters["layer_fps"] = frames / seconds[2];
  state.counters["layer_over_plain_%"] = 100 * median(overDirect);
  state.counters["layer_over_plain_target_%"] = 100 * median(overTarget);
  state.counters["plain_thread_ms"] = 1000 * cpu[0] / frames;
  state.counters["plain_target_thread_ms"] = 1000 * cpu[1] / frames;
  state.counters["layer_thread_ms"] = 1000 * cpu[2] / frames;
  state.SetLabel(RendererName());
}

// The argument is the number of sheets; 48 equals MaxSheets. Real time is used because GPU work
// does not appear in the process's CPU time.
BENCHMARK(BM_PlainSdlFrame)->Arg(1)->Arg(12)->Arg(48)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSdlTargetFrame)->Arg(1)->Arg(12)->Arg(48)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerFrame)->Arg(1)->Arg(12)->Arg(48)->UseRealTime()->Unit(benchmark::kMillisecond);
// A minimum of 5 seconds gives more blocks for the medians.
BENCHMARK(BM_Interleaved)->Arg(1)->Arg(12)->Arg(48)->UseRealTime()->Unit(benchmark::kMillisecond)
    ->MinTime(5);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Arguments are parsed and checked before Setup, so an unknown flag exits before a window opens;
  // Teardown runs after every benchmark.
  Setup();
  benchmark::RunSpecifiedBenchmarks();
  Teardown();
  benchmark::Shutdown();
  return 0;
}
