// Fonts and text: Japanese and Latin text render, colour and position, the bold rule, the text
// cache (one rasterisation per text, bounded), blend alpha and invalid fonts.
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/font.h"
#include "platform/sdl/font_internal.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

int MakeFont(int size, int thickness) {
  return CreateFontToHandle(nullptr, size, thickness, FontTypeAntialiased, -1, -1, 0, -1);
}

struct Ink {
  long sum = 0;  // total brightness
  int lit = 0;   // pixels that are not black
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  Uint32 brightest = 0;
};

Ink MeasureInk(const std::vector<Uint32>& pixels) {
  Ink ink;
  for (int y = 0; y < TestScreenHeight; ++y) {
    for (int x = 0; x < TestScreenWidth; ++x) {
      Uint32 p = pixels[y * TestScreenWidth + x];
      unsigned level = std::max({Red(p), Green(p), Blue(p)});
      if (!level) continue;
      ink.sum += level;
      ++ink.lit;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x);
      ink.bottom = std::max(ink.bottom, y);
      if (level > std::max({Red(ink.brightest), Green(ink.brightest), Blue(ink.brightest)}))
        ink.brightest = p;
    }
  }
  return ink;
}

class FontTest : public GraphicsTest {
 protected:
  Ink DrawAndMeasure(int x, int y, const std::string& text, unsigned color, int font) {
    ClearDrawScreen();
    DrawTextWithFont(x, y, text, color, font);
    return MeasureInk(ReadTarget());
  }
};

TEST_F(FontTest, JapaneseTextRendersRealGlyphs) {
  int font = MakeFont(24, 0);
  ASSERT_NE(font, -1);
  Ink text = DrawAndMeasure(10, 10, "小節数 総コンボ数 理論値", 0xFFFFFF, font);
  EXPECT_GT(text.lit, 300);
  // Different characters give different pictures: no box shown for missing glyphs.
  std::vector<Uint32> first, second;
  ClearDrawScreen();
  DrawTextWithFont(10, 10, "日", 0xFFFFFF, font);
  first = ReadTarget();
  ClearDrawScreen();
  DrawTextWithFont(10, 10, "本", 0xFFFFFF, font);
  second = ReadTarget();
  int differing = 0;
  for (size_t i = 0; i < first.size(); ++i) differing += (first[i] != second[i]);
  EXPECT_GT(differing, 40);
  EXPECT_GT(DrawAndMeasure(10, 10, "Level:12 / BPM", 0xFFFFFF, font).lit, 100);
}

TEST_F(FontTest, TextSitsBelowAndRightOfItsPositionInItsColour) {
  int font = MakeFont(30, 0);
  ASSERT_NE(font, -1);
  for (unsigned color : {0x00FF00u, 0xFF8000u, 0x888888u}) {
    SCOPED_TRACE(color);
    Ink ink = DrawAndMeasure(40, 60, "Measure:12", color, font);
    ASSERT_GT(ink.lit, 0);
    EXPECT_GE(ink.left, 40);
    EXPECT_LE(ink.left, 46);
    EXPECT_GE(ink.top, 60);
    EXPECT_LE(ink.top, 60 + 15);
    EXPECT_LE(ink.bottom, 60 + 45);
    EXPECT_TRUE(ColorNear(ink.brightest, color, 2));
  }
}

// The size is the height of a line: text drawn at y stays within [y, y + size), so lines spaced by
// their size do not overlap (the select panel's last line ends at the bottom of the screen).
TEST_F(FontTest, ALineOfTextIsNoTallerThanTheSize) {
  for (int size : {10, 24, 36, 48}) {
    SCOPED_TRACE(size);
    const int font = MakeFont(size, size);
    ASSERT_NE(font, -1);
    const Ink ink = DrawAndMeasure(10, 20, "Ckl File by Ågy 総コンボ数", 0xFFFFFF, font);
    ASSERT_GT(ink.lit, 0);
    EXPECT_GE(ink.top, 20);
    EXPECT_LT(ink.bottom, 20 + size);
    EXPECT_GT(ink.bottom - ink.top, size / 2) << "the glyphs still fill most of the line";
  }
}

TEST_F(FontTest, TextFollowsTheBlendAlpha) {
  int font = MakeFont(30, 0);
  ASSERT_NE(font, -1);
  SetDrawBlendMode(BlendAlpha, 0);
  EXPECT_EQ(DrawAndMeasure(10, 10, "WWW", 0xFFFFFF, font).lit, 0);
  SetDrawBlendMode(BlendAlpha, 128);
  Ink half = DrawAndMeasure(10, 10, "WWW", 0xFFFFFF, font);
  EXPECT_NEAR(static_cast<int>(Red(half.brightest)), 128, 4);
  SetDrawBlendMode(BlendNone, 128);
  EXPECT_EQ(Red(DrawAndMeasure(10, 10, "WWW", 0xFFFFFF, font).brightest), 255u);
}

// The viewer's four fonts at the usual display scales: header and panel bold, the rest regular.
TEST(BoldRule, HeaderAndPanelFontsAreBoldAtEveryScale) {
  struct Design {
    const char* name;
    int size, thickness, bold;
  };
  const Design fonts[] = {{"HeaderFont", 48, 36, 1},
                          {"TextFont", 30, 18, 0},
                          {"PanelFont", 36, 36, 1},
                          {"PanelTitleFont", 72, 36, 0}};
  const double scales[] = {360 / 1080.0, 480 / 1080.0, 720 / 1440.0, 720 / 1080.0, 1200 / 1200.0,
                           1.0, 1440 / 1080.0, 2160 / 1080.0};
  for (double scale : scales) {
    for (const Design& font : fonts) {
      int size = static_cast<int>(font.size * scale);
      int thickness = static_cast<int>(font.thickness * scale);
      EXPECT_EQ(IsBoldThickness(size, thickness), font.bold)
          << font.name << " at scale " << scale << ": size " << size << ", thickness " << thickness;
    }
  }
  EXPECT_EQ(IsBoldThickness(16, 0), 0);
  EXPECT_EQ(IsBoldThickness(16, 9), 0);
  EXPECT_EQ(IsBoldThickness(10, 7), 1);
  EXPECT_EQ(IsBoldThickness(1 << 30, 1 << 30), 1);  // no overflow
}

TEST_F(FontTest, BoldThicknessDrawsHeavierStrokes) {
  int regular = MakeFont(32, 0);
  int bold = MakeFont(32, 32);
  ASSERT_NE(regular, -1);
  ASSERT_NE(bold, -1);
  long thin = DrawAndMeasure(10, 10, "WMWM", 0xFFFFFF, regular).sum;
  long thick = DrawAndMeasure(10, 10, "WMWM", 0xFFFFFF, bold).sum;
  EXPECT_GT(thick, thin * 11 / 10);
}

TEST_F(FontTest, OddSizesAndUnknownFacesStillGiveAFont) {
  for (int size : {0, -3, 1, 100000}) {
    SCOPED_TRACE(size);
    int font = MakeFont(size, 0);
    ASSERT_NE(font, -1);
    DrawAndMeasure(0, 0, "Aあ", 0xFFFFFF, font);
    DeleteFont(font);
  }
  int fallback = CreateFontToHandle("No Such Family 12345", 20, 0, FontTypeAntialiased, -1, -1,
                                    1, -1);
  ASSERT_NE(fallback, -1);
  EXPECT_GT(DrawAndMeasure(10, 10, "Fallback", 0xFFFFFF, fallback).lit, 50);
}

TEST_F(FontTest, AnUnusableFontDrawsNothing) {
  int font = MakeFont(20, 0);
  ASSERT_NE(font, -1);
  DeleteFont(font);
  DeleteFont(font);
  DeleteFont(-1);
  for (int handle : {font, -1, 0, 12345})
    EXPECT_EQ(DrawAndMeasure(10, 10, "nothing", 0xFFFFFF, handle).lit, 0) << handle;
  int live = MakeFont(20, 0);
  EXPECT_EQ(DrawAndMeasure(10, 10, "", 0xFFFFFF, live).lit, 0);
  EXPECT_EQ(DrawAndMeasure(1 << 20, 10, "far away", 0xFFFFFF, live).lit, 0);
  EXPECT_EQ(DrawAndMeasure(-500, 10, "left of the screen", 0xFFFFFF, live).lit, 0);
}

// A face opens on the first draw of its handle, once. Fonts never drawn are never opened, also
// when DeleteFont or shut-down releases them; released handles stay dead when their slot is made
// again and after a restart.
TEST_F(FontTest, AFaceOpensOnTheFirstDrawOfItsHandleOnly) {
  const int opened = FaceOpenCount();
  int fonts[12];
  for (int i = 0; i < 12; ++i) fonts[i] = MakeFont(12 + 2 * i, i % 2 ? 20 : 0);
  for (int font : fonts) ASSERT_NE(font, -1);
  EXPECT_EQ(FaceOpenCount(), opened);
  EXPECT_GT(DrawAndMeasure(0, 0, "Aあ", 0xFFFFFF, fonts[11]).lit, 50);
  EXPECT_GT(DrawAndMeasure(0, 0, "again", 0xFFFFFF, fonts[11]).lit, 50);
  EXPECT_EQ(FaceOpenCount(), opened + 1);
  DeleteFont(fonts[3]);   // never drawn
  DeleteFont(fonts[11]);  // open
  EXPECT_EQ(FaceOpenCount(), opened + 1);
  const int reused = MakeFont(20, 0);  // takes a released slot
  for (int gone : {fonts[3], fonts[11]})
    EXPECT_EQ(DrawAndMeasure(0, 0, "gone", 0xFFFFFF, gone).lit, 0) << gone;
  EXPECT_GT(DrawAndMeasure(0, 0, "Aあ", 0xFFFFFF, reused).lit, 50);
  EXPECT_GT(DrawAndMeasure(0, 0, "Aあ", 0xFFFFFF, fonts[0]).lit, 50);
  EXPECT_EQ(FaceOpenCount(), opened + 3);
  ShutdownPlatform();  // nine fonts never drawn
  EXPECT_EQ(FaceOpenCount(), opened + 3);
  ASSERT_EQ(InitializePlatform(), 0);
  for (int font : fonts) EXPECT_EQ(DrawAndMeasure(0, 0, "old", 0xFFFFFF, font).lit, 0);
  EXPECT_GT(DrawAndMeasure(0, 0, "new", 0xFFFFFF, MakeFont(20, 0)).lit, 20);
}

// With no scalable face known to fontconfig the handle is still made, and draws nothing.
TEST_F(FontTest, AFaceThatCannotBeFoundDrawsNothing) {
  const std::string config = folder.File("empty-fonts.conf");
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const char* old = std::getenv("FONTCONFIG_FILE");
  const std::string saved = old ? old : "";
  ShutdownPlatform();  // fontconfig reads its configuration again at the next lookup
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  ASSERT_EQ(InitializePlatform(), 0);
  const int font = MakeFont(20, 0);
  EXPECT_NE(font, -1);
  EXPECT_EQ(DrawAndMeasure(10, 10, "nothing", 0xFFFFFF, font).lit, 0);
  DeleteFont(font);
  ShutdownPlatform();
  if (old) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  ASSERT_EQ(InitializePlatform(), 0);
  EXPECT_GT(DrawAndMeasure(10, 10, "back", 0xFFFFFF, MakeFont(20, 0)).lit, 20);
}

TEST_F(FontTest, ATextIsRasterisedOnceWhateverItsColour) {
  int font = MakeFont(20, 0);
  int other = MakeFont(20, 0);
  ASSERT_NE(font, -1);
  int before = TextRasterCount();
  for (int frame = 0; frame < 50; ++frame) {
    DrawTextWithFont(0, 0, "120BPM 0:0:000 [0.000sec]", 0xFFFFFF, font);
    DrawTextWithFont(0, 30, "120BPM 0:0:000 [0.000sec]", frame % 2 ? 0xFF0000 : 0x00FF00, font);
  }
  EXPECT_EQ(TextRasterCount(), before + 1);
  DrawTextWithFont(0, 0, "120BPM 0:0:000 [0.000sec]", 0xFFFFFF, other);  // another font
  DrawTextWithFont(0, 0, "120BPM 0:0:001 [0.001sec]", 0xFFFFFF, font);   // another text
  EXPECT_EQ(TextRasterCount(), before + 3);
  // A released font takes its texts with it.
  int held = CachedTextCount();
  DeleteFont(other);
  EXPECT_EQ(CachedTextCount(), held - 1);
}

// A select screen: 200 list entries and the header texts drawn every frame stay cached, while
// a text that changes every frame evicts only stale entries.
TEST_F(FontTest, AFullSelectListStaysCachedAcrossFrames) {
  int font = MakeFont(12, 0);
  ASSERT_NE(font, -1);
  auto frame = [&](int n) {
    for (int i = 0; i < 200; ++i)
      DrawTextWithFont(0, i, "pattern_file_" + std::to_string(i) + ".ckl", 0xFFFFFF, font);
    DrawTextWithFont(0, 0, "Title / Artist", 0xFFFFFF, font);
    DrawTextWithFont(0, 0, "FPS:" + std::to_string(n), 0xFFFFFF, font);
  };
  frame(0);
  int afterFirst = TextRasterCount();
  for (int n = 1; n <= 20; ++n) frame(n);
  EXPECT_EQ(TextRasterCount(), afterFirst + 20);  // only the changing text
}

TEST_F(FontTest, TheCacheStaysBounded) {
  int font = MakeFont(10, 0);
  ASSERT_NE(font, -1);
  for (int i = 0; i < 3000; ++i) DrawTextWithFont(0, 0, "text " + std::to_string(i), 0xFFFFFF, font);
  EXPECT_LE(CachedTextCount(), 1024);
  EXPECT_GE(CachedTextCount(), 512);
  ShutdownPlatform();
  EXPECT_EQ(CachedTextCount(), 0);
  ASSERT_EQ(InitializePlatform(), 0);
}

}  // namespace
