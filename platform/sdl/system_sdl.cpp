// Life cycle of the real backend: settings, SDL start-up and shut-down, message pump, log.
#include "platform/sdl/backend.h"
#include "platform/system.h"

#include <cstdio>

namespace {
// Settings made before InitializePlatform; written by the setters, read at initialisation.
ScreenSettings Settings;
// Open while the log is on after InitializePlatform; closed by ShutdownPlatform.
std::FILE* LogFile = nullptr;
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
  if (Settings.logOutput && !LogFile) LogFile = std::fopen("log.txt", "w");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "corvana-lisk: cannot initialise the display: %s\n", SDL_GetError());
    return -1;
  }
  if (StartGraphics(Settings) != 0) {
    SDL_Quit();
    return -1;
  }
  StartAudio();
  return 0;
}

int ProcessMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT) return 1;
  return 0;
}

void ShutdownPlatform() {
  StopAudio();
  StopFonts();
  StopGraphics();
  SDL_Quit();
  if (LogFile) std::fclose(LogFile);
  LogFile = nullptr;
}

void WriteLog(const std::string& line) {
  if (!LogFile) return;
  std::fprintf(LogFile, "%s\n", line.c_str());
  std::fflush(LogFile);
}
