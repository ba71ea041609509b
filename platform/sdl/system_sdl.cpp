// Life cycle of the real backend: settings, SDL start-up and shut-down, message pump, log.
#include <cstdio>

#include "platform/sdl/backend.h"
#include "platform/sdl/keymap.h"
#include "platform/system.h"

namespace {
// Settings made before InitializePlatform; written by the setters, read at initialisation.
ScreenSettings Settings;
// "log.txt" while the log is on; opened by InitializePlatform, closed by ShutdownPlatform.
std::FILE* LogFile = nullptr;
// Window state seen by ProcessMessages; reset by InitializePlatform.
bool QuitRequested = false;
bool WindowActive = true;
bool Initialized = false;

// Applies one event to the window state.
void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) QuitRequested = true;
  if (event.type == SDL_KEYDOWN && !event.key.repeat) NoteKeyPressed(event.key.keysym.scancode);
  if (event.type != SDL_WINDOWEVENT) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      QuitRequested = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      WindowActive = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
      WindowActive = true;
      break;
    default:
      break;
  }
}
}  // namespace

const ScreenSettings& CurrentScreenSettings() { return Settings; }

void SetLogOutput(int on) { Settings.logOutput = on; }
void SetRunInBackground(int on) { Settings.runInBackground = on; }
int ChangeWindowMode(int windowed) {
  Settings.windowed = windowed;
  return 0;
}
void SetWindowCaption(const std::string& caption) { Settings.caption = caption; }
void SetScreenMode(int width, int height, int colorBits, int refreshRate) {
  Settings.width = width;
  Settings.height = height;
  Settings.colorBits = colorBits;
  Settings.refreshRate = refreshRate;
}

int InitializePlatform() {
  if (Initialized) return 0;
  if (Settings.logOutput && !LogFile) LogFile = std::fopen("log.txt", "w");
  TuneMemoryForPictures();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "corvana-lisk: cannot open the display: %s\n", SDL_GetError());
    WriteLog(std::string("cannot open the display: ") + SDL_GetError());
    return -1;
  }
  if (StartGraphics(Settings) != 0) {
    SDL_Quit();
    return -1;
  }
  StartAudio();
  WatchDisplayConnection();
  QuitRequested = false;
  WindowActive = true;
  Initialized = true;
  return 0;
}

int ProcessMessages() {
  if (!Initialized) return 1;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // While inactive and not allowed to run in the background, wait for the window to come back.
  while (!QuitRequested && !WindowActive && !Settings.runInBackground) {
    if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
  }
  return QuitRequested ? 1 : 0;
}

void ShutdownPlatform() {
  if (Initialized) {
    StopAudio();
    StopFonts();
    StopGraphics();
    SDL_Quit();
    Initialized = false;
  }
  if (LogFile) std::fclose(LogFile);
  LogFile = nullptr;
}

void WriteLog(const std::string& line) {
  if (!LogFile) return;
  std::fprintf(LogFile, "%s\n", line.c_str());
  std::fflush(LogFile);
}
