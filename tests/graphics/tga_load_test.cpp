// TGA pictures through the whole load (header check, then our decoder from the same open file):
// every legal form gives the pixels its format defines, which ImageMagick confirms for the forms
// it draws right, and a file that fails to decode is logged with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/picture_decode.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/tga_bytes.h"
#include "tests/support/file_text.h"

namespace {

using namespace test_support;

using test_support::FileText;

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    if (d > tolerance || d < -tolerance || (shift == 24 && d != 0)) return false;
  }
  return true;
}

// Pixels of 0xAARRGGBB, top row first, compared with expected (colour channels within tolerance,
// alpha exactly); mismatches reported.
::testing::AssertionResult SamePixels(const TgaPixelRows& got, const TgaPixelRows& expected,
                                      int tolerance = 0) {
  if (got.size() != expected.size())
    return ::testing::AssertionFailure() << got.size() << " pixels instead of " << expected.size();
  int wrong = 0;
  std::ostringstream text;
  for (size_t i = 0; i < got.size(); ++i) {
    if (Near(got[i], expected[i], tolerance) || ++wrong > 5) continue;
    text << " pixel " << i << ": " << std::hex << got[i] << " instead of " << expected[i] << ";"
         << std::dec;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels wrong:" << text.str();
}

// The picture at path as ImageMagick draws it, turned to the origin its file names; nothing when
// it cannot.
TgaPixelRows ImageMagickPixels(const std::string& path, const std::string& rgbaPath) {
  const std::string command =
      "convert '" + path + "' -auto-orient -depth 8 'rgba:" + rgbaPath + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  const std::string rgba = FileText(rgbaPath);
  TgaPixelRows pixels;
  for (size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    const auto byte = [&](size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(rgba[at + k]));
    };
    pixels.push_back(byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2));
  }
  return pixels;
}

class TgaLoadTest : public GraphicsTest, public ::testing::WithParamInterface<TgaCase> {};

TEST_P(TgaLoadTest, DrawsThePixelsItsFormatDefines) {
  const TgaCase& c = GetParam();
  const std::string path = folder.File("form.tga");
  ASSERT_TRUE(WriteBytes(path, c.file));
  OpenedPicture opened = OpenPicture(path, 16384, 16384);
  ASSERT_EQ(opened.refusal, "");
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  ASSERT_NE(picture.surface, nullptr) << picture.refusal;
  const SDL_Surface* s = picture.surface;
  ASSERT_EQ(s->w, c.width);
  ASSERT_EQ(s->h, c.height);
  TgaPixelRows got;
  bool opaque = true;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      static_cast<size_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      got.push_back(row[x]);
      opaque = opaque && (row[x] >> 24) == 0xFF;
    }
  }
  SDL_FreeSurface(picture.surface);
  EXPECT_TRUE(SamePixels(got, c.pixels));
  EXPECT_EQ(picture.opaque, opaque ? 1 : 0);
  if (c.imageMagickAgrees) {
    // ImageMagick widens 5-bit channels by scaling, rounded down, not by repeating their bits.
    EXPECT_TRUE(SamePixels(ImageMagickPixels(path, folder.File("form.rgba")), c.pixels, 1))
        << "ImageMagick's pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, TgaLoadTest, ::testing::ValuesIn(LegalTgaCases()), CaseName());

// A file rewritten in place after its header passed: the decoder checks the size it reads again
// before allocating for it. The new header declares 16000 x 16000 run-length pixels, in a sparse
// file long enough for them not to be cut short.
TEST_F(GraphicsTest, TgaDecodeChecksTheSizeOfAFileRewrittenSinceItsHeader) {
  const std::string path = folder.File("rewritten.tga");
  ASSERT_TRUE(WriteBytes(path, TgaFile({2, 24, 0x20}, {}, Bgr(TgaSix))));
  OpenedPicture opened = OpenPicture(path, 16384, 16384);
  ASSERT_EQ(opened.refusal, "");
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  const Bytes huge = TgaFile({10, 32, 0x28, 16000, 16000}, {}, {});
  EXPECT_EQ(std::fwrite(huge.data(), 1, huge.size(), file), huge.size());
  EXPECT_EQ(std::fseek(file, 64 << 20, SEEK_SET), 0);
  EXPECT_EQ(std::fputc(0, file), 0);
  std::fclose(file);
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  EXPECT_EQ(picture.surface, nullptr);
  EXPECT_EQ(picture.refusal,
            "failed to decode: the file declares 16000 x 16000 pixels, more than 67108864 pixels");
  SDL_FreeSurface(picture.surface);
}

TEST_F(GraphicsTest, TgaFailuresAreLoggedWithTheirReason) {
  TempWorkFolder work;
  ASSERT_TRUE(work.Enter("tgalog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  const TgaHead mapped = {1, 8, 0x20, 3, 2, 1, 0, 6, 24};
  const struct {
    const char* file;
    Bytes bytes;
    const char* reason;  // what the log says after "it "
  } cases[] = {
      {"index.tga", TgaFile(mapped, Bgr(TgaSix), {0, 1, 2, 3, 4, 9}),
       "failed to decode: a TGA colour index is outside the colour map"},
      {"runs.tga", TgaFile({10, 24, 0x20}, {}, {0x80, 1, 2, 3, 0x01, 1, 2, 3}),
       "failed to decode: TGA pixels run past the end of the file"},
      {"type.tga", TgaFile({32, 24, 0x20}, {}, Bgr(TgaSix)),
       "is a TGA file of image type 32, which the viewer does not read"},
      {"cut.tga", Cut(TgaFile({2, 24, 0x20}, {}, Bgr(TgaSix)), 30),
       "is cut short: its pixels run past the end of the file"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(work.path() + "/" + c.file, c.bytes));
    EXPECT_EQ(LoadGraph(work.path() + "/" + c.file), -1) << c.file;
  }
  ShutdownPlatform();
  const std::string log = FileText(work.path() + "/log.txt");
  for (const auto& c : cases) {
    const std::string line =
        "Picture \"" + work.path() + "/" + c.file + "\" not loaded: it " + c.reason + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  work.Leave();
}

}  // namespace
