// Shared by the graphics tests: a started platform on a small screen, fixture images written to a
// temporary folder, and read-back of the draw target's pixels.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

constexpr int TestScreenWidth = 256;
constexpr int TestScreenHeight = 256;

// Pixel colour as 0xAARRGGBB.
using PaintFunction = std::function<Uint32(int x, int y)>;

inline SDL_Surface* PaintSurface(int width, int height, const PaintFunction& paint) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < width; ++x) row[x] = paint(x, y);
  }
  return surface;
}

inline bool WritePng(const std::string& path, int width, int height, const PaintFunction& paint) {
  SDL_Surface* surface = PaintSurface(width, height, paint);
  bool ok = surface && IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

inline Uint32 Red(Uint32 c) { return (c >> 16) & 0xFF; }
inline Uint32 Green(Uint32 c) { return (c >> 8) & 0xFF; }
inline Uint32 Blue(Uint32 c) { return c & 0xFF; }

// Colours compared channel by channel (red, green, blue), each within tolerance.
inline ::testing::AssertionResult ColorNear(Uint32 actual, Uint32 expected, int tolerance) {
  int diffs[3] = {static_cast<int>(Red(actual)) - static_cast<int>(Red(expected)),
                  static_cast<int>(Green(actual)) - static_cast<int>(Green(expected)),
                  static_cast<int>(Blue(actual)) - static_cast<int>(Blue(expected))};
  for (int d : diffs)
    if (std::abs(d) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "got %06X, expected %06X (tolerance %d)",
                    actual & 0xFFFFFF, expected & 0xFFFFFF, tolerance);
      return ::testing::AssertionFailure() << text;
    }
  return ::testing::AssertionSuccess();
}

// A folder of its own under the system's temporary folder, removed by the destructor.
class TempFolder {
 public:
  TempFolder() : path_(test_support::MakeTempFolder("gfxtest")) {}
  ~TempFolder() { test_support::RemoveTempFolder(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Starts the platform on a TestScreenWidth x TestScreenHeight window for each test.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    SetLogOutput(0);
    ChangeWindowMode(1);
    SetWindowCaption("graphics test");
    SetScreenMode(TestScreenWidth, TestScreenHeight, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
    SetDrawTarget(DrawTargetBack);
    ClearDrawScreen();
  }
  void TearDown() override { ShutdownPlatform(); }

  // Pixels of the draw target, 0xAARRGGBB, row by row.
  std::vector<Uint32> ReadTarget() {
    std::vector<Uint32> pixels(TestScreenWidth * TestScreenHeight);
    EXPECT_EQ(SDL_RenderReadPixels(MainRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), TestScreenWidth * 4),
              0);
    return pixels;
  }
  static Uint32 At(const std::vector<Uint32>& pixels, int x, int y) {
    return pixels[y * TestScreenWidth + x];
  }
  // A PNG fixture of one colour (0xAARRGGBB); its path.
  std::string SolidPng(const std::string& name, int width, int height, Uint32 color) {
    std::string path = folder.File(name);
    EXPECT_TRUE(WritePng(path, width, height, [color](int, int) { return color; }));
    return path;
  }

  TempFolder folder;
};
