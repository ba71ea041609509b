// Internal to the SDL backend: how its modules reach each other. Not for pattern/ or viewer/.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

// Settings gathered before InitializePlatform; owned by system_sdl.cpp.
struct ScreenSettings {
  int windowed = 1;
  int width = 640;
  int height = 480;
  int colorBits = 32;
  int refreshRate = 60;
  int runInBackground = 0;
  int logOutput = 1;
  std::string caption;
};
const ScreenSettings& CurrentScreenSettings();

// SDL's allocator (memory_tuning.cpp): blocks of 2 MB and more are mappings of their own on huge
// pages. Once per process, before SDL_Init. From then on a block from SDL, SDL_image or SDL_ttf
// (SDL_malloc, a surface's pixels, SDL_GetClipboardText...) is freed by SDL (SDL_free or the
// matching SDL call), never by the C library's free(): that aborts or corrupts the heap.
void TuneMemoryForPictures();

// Graphics module (graphics_sdl.cpp): window, renderer, back and front buffers.
// StartGraphics returns 0, or -1 after writing the reason to stderr.
int StartGraphics(const ScreenSettings& settings);
// From now on a lost X display ends the process with exit code 1 and a line on stderr and in the
// log, before any static destructor runs. Does nothing to other video drivers.
void WatchDisplayConnection();
void StopGraphics();
SDL_Window* MainWindow();
SDL_Renderer* MainRenderer();

// A graph whose picture comes from a movie; implemented by the movie module.
class MovieSource {
 public:
  virtual ~MovieSource() = default;
  // Puts the newest due frame into *texture (creating or replacing it); called before each draw.
  virtual void UploadDueFrame(SDL_Renderer* renderer, SDL_Texture** texture) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};
// Adds a movie to the graph handle table; returns its graph handle (-1 before StartGraphics).
int RegisterMovieGraph(std::unique_ptr<MovieSource> source);
// The movie behind a graph handle, nullptr when the handle is not a live movie graph.
MovieSource* FindMovieSource(int graph);

// Font module (font_sdl.cpp).
void StopFonts();

// Sound module: opens the audio device (no device: silent, logged once) and closes it.
void StartAudio();
void StopAudio();

// Sound module's observation and test hooks (FirstMixedSourceFrame, MixForTest and others).
#include "platform/sdl/sound_hooks.h"
