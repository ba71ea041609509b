// Placeholder until the graphics module lands.
#include "platform/graphics.h"
#include "platform/sdl/backend.h"

int StartGraphics(const ScreenSettings&) { return 0; }
void StopGraphics() {}
SDL_Window* MainWindow() { return nullptr; }
SDL_Renderer* MainRenderer() { return nullptr; }
int RegisterMovieGraph(std::unique_ptr<MovieSource>) { return -1; }
MovieSource* FindMovieSource(int) { return nullptr; }
int LoadGraph(const std::string&) { return -1; }
int LoadDividedGraph(const std::string&, int count, int, int, int, int, int* handles) {
  for (int i = 0; i < count; ++i) handles[i] = -1;
  return -1;
}
int GetGraphSize(int, int*, int*) { return -1; }
int DeleteGraph(int) { return -1; }
void SetDrawTarget(int) {}
void SetBilinearDrawing(int) {}
void SetDrawBlendMode(int, int) {}
void ClearDrawScreen() {}
void DrawGraphStretched(int, int, int, int, int, int) {}
void DrawGraphCorners(int, int, int, int, int, int, int, int, int, int) {}
void DrawFilledBox(int, int, int, int, unsigned) {}
void PresentScreen() {}
int SaveScreenJpeg(int, int, int, int, const std::string&, int) { return -1; }
