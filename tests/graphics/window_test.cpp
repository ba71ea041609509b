// The window from the settings: caption, full screen on the desktop with the screen scaled into
// it, colour depths the renderer cannot honour, and screen sizes no window can have.
#include <fstream>
#include <sstream>

#include "tests/graphics/graphics_fixture.h"

namespace {

// Runs the body with the working folder moved to a temporary one (log.txt lands there).
class InTempFolder {
 public:
  InTempFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder_.Path());
  }
  ~InTempFolder() { std::filesystem::current_path(previous_); }
  std::string Read(const std::string& name) const {
    std::ifstream file(folder_.File(name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  TempFolder folder_;
  std::filesystem::path previous_;
};

void Configure(int windowed, int width, int height, int colorBits, int log) {
  SetLogOutput(log);
  ChangeWindowMode(windowed);
  SetWindowCaption("Corvana テスト");
  SetScreenMode(width, height, colorBits, 60);
}

TEST(Window, WindowedTakesTheScreenSizeAndCaption) {
  Configure(1, 320, 200, 32, 0);
  ASSERT_EQ(InitializePlatform(), 0);
  int w = 0, h = 0;
  SDL_GetWindowSize(MainWindow(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_STREQ(SDL_GetWindowTitle(MainWindow()), "Corvana テスト");
  EXPECT_EQ(SDL_GetWindowFlags(MainWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  ShutdownPlatform();
}

// Full screen keeps the desktop's mode and shows the whole screen scaled into it, keeping its
// shape: a square screen on a wider desktop gets black bars left and right.
TEST(Window, FullScreenScalesTheScreenOntoTheDesktop) {
  Configure(0, 256, 256, 32, 0);
  ASSERT_EQ(InitializePlatform(), 0);
  EXPECT_EQ(SDL_GetWindowFlags(MainWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  DrawFilledBox(0, 0, 256, 256, 0xFF0000);
  PresentScreen();
  SDL_Renderer* renderer = MainRenderer();
  SDL_SetRenderTarget(renderer, nullptr);
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer, &outputW, &outputH);
  ASSERT_GT(outputW, outputH) << "needs a desktop wider than tall";
  std::vector<Uint32> row(outputW);
  SDL_Rect middle{0, outputH / 2, outputW, 1};
  ASSERT_EQ(SDL_RenderReadPixels(renderer, &middle, SDL_PIXELFORMAT_ARGB8888, row.data(),
                                 outputW * 4),
            0);
  int shownWidth = outputH;  // 256 x 256 scaled to the desktop's height
  int left = (outputW - shownWidth) / 2;
  EXPECT_TRUE(ColorNear(row[left / 2], 0x000000, 0));
  EXPECT_TRUE(ColorNear(row[left + 2], 0xFF0000, 0));
  EXPECT_TRUE(ColorNear(row[outputW / 2], 0xFF0000, 0));
  EXPECT_TRUE(ColorNear(row[left + shownWidth - 3], 0xFF0000, 0));
  EXPECT_TRUE(ColorNear(row[outputW - 1 - left / 2], 0x000000, 0));
  // Drawing and screenshots still work in screen pixels.
  SetDrawTarget(DrawTargetFront);
  std::vector<Uint32> front(256 * 256);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, front.data(), 1024), 0);
  EXPECT_TRUE(ColorNear(front[255 * 256 + 255], 0xFF0000, 0));
  ShutdownPlatform();
}

TEST(Window, ColourDepthsAreAcceptedAndTheUnusableOnesLogged) {
  for (int bits : {8, 16, 32}) {
    SCOPED_TRACE(bits);
    InTempFolder here;
    Configure(1, 64, 64, bits, 1);
    ASSERT_EQ(InitializePlatform(), 0);
    ShutdownPlatform();
    std::string log = here.Read("log.txt");
    EXPECT_NE(log.find("Renderer: "), std::string::npos) << log;
    bool logged = log.find("Colour depth " + std::to_string(bits)) != std::string::npos;
    EXPECT_EQ(logged, bits != 32) << log;
  }
}

TEST(Window, UnusableScreenSizesFailTheStartCleanly) {
  const int sizes[][2] = {{0, 360}, {640, 0}, {-640, 360}, {100000, 100}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    Configure(1, size[0], size[1], 32, 0);
    EXPECT_EQ(InitializePlatform(), -1);
    EXPECT_EQ(MainRenderer(), nullptr);
    EXPECT_EQ(MainWindow(), nullptr);
    ShutdownPlatform();
  }
  Configure(1, 64, 64, 32, 0);
  ASSERT_EQ(InitializePlatform(), 0);
  ShutdownPlatform();
}

}  // namespace
