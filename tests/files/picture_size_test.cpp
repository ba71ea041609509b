// Picture sizes read from file headers, and the sizes a load refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_size.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& out, std::uint32_t v, int n, bool big) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> 8 * (big ? n - 1 - i : i)));
}
void Big(Bytes& out, std::uint32_t v, int n) { Put(out, v, n, true); }
void Little(Bytes& out, std::uint32_t v, int n) { Put(out, v, n, false); }
void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes Png(std::uint32_t w, std::uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Big(out, 13, 4);
  Text(out, "IHDR");
  Big(out, w, 4);
  Big(out, h, 4);
  out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  return out;
}

// SOI, APP0 and a long APP1 before the frame header, with fill bytes before the SOF marker.
Bytes Jpeg(std::uint32_t w, std::uint32_t h, unsigned char sof) {
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE0};
  Big(out, 16, 2);
  Text(out, "JFIF");
  out.resize(out.size() + 10, 0);
  out.insert(out.end(), {0xFF, 0xE1});
  Big(out, 2 + 5000, 2);
  out.resize(out.size() + 5000, 0xFF);
  out.insert(out.end(), {0xFF, 0xFF, 0xFF, sof});
  Big(out, 17, 2);
  out.push_back(8);
  Big(out, h, 2);
  Big(out, w, 2);
  out.resize(out.size() + 10, 0);
  return out;
}

Bytes Bmp(std::int32_t w, std::int32_t h) {
  Bytes out = {'B', 'M'};
  out.resize(14, 0);
  Little(out, 40, 4);
  Little(out, static_cast<std::uint32_t>(w), 4);
  Little(out, static_cast<std::uint32_t>(h), 4);
  out.resize(54, 0);
  return out;
}

// A logical screen of 10 x 10 with a global colour table and a comment block before the image.
Bytes Gif(std::uint32_t w, std::uint32_t h) {
  Bytes out;
  Text(out, "GIF89a");
  Little(out, 10, 2);
  Little(out, 10, 2);
  out.insert(out.end(), {0x81, 0, 0});
  out.resize(out.size() + 3 * 4, 0);
  out.insert(out.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
  out.push_back(0x2C);
  Little(out, 0, 2);
  Little(out, 0, 2);
  Little(out, w, 2);
  Little(out, h, 2);
  out.push_back(0);
  return out;
}

Bytes Qoi(std::uint32_t w, std::uint32_t h) {
  Bytes out;
  Text(out, "qoif");
  Big(out, w, 4);
  Big(out, h, 4);
  out.insert(out.end(), {4, 0});
  return out;
}

// One directory holding another tag, then width and length of the given types (3 SHORT, 4 LONG).
Bytes Tiff(bool big, std::uint32_t w, std::uint32_t h, unsigned widthType) {
  Bytes out;
  Text(out, big ? "MM" : "II");
  Put(out, 42, 2, big);
  Put(out, 8, 4, big);
  Put(out, 3, 2, big);
  auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
    Put(out, tag, 2, big);
    Put(out, type, 2, big);
    Put(out, 1, 4, big);
    if (type == 3) {
      Put(out, value, 2, big);
      Put(out, 0, 2, big);
    } else {
      Put(out, value, 4, big);
    }
  };
  entry(254, 4, 0);
  entry(256, widthType, w);
  entry(257, 4, h);
  Put(out, 0, 4, big);
  return out;
}

Bytes Tga(std::uint32_t w, std::uint32_t h) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Little(out, w, 2);
  Little(out, h, 2);
  out.insert(out.end(), {32, 0x28});
  return out;
}

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

struct HeaderCase {
  const char* name;
  const char* file;
  Bytes bytes;
  bool found;
  std::int64_t width;
  std::int64_t height;
};

class PictureHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaderTest, ReadsTheDeclaredSize) {
  const HeaderCase& c = GetParam();
  test_support::TempFolder folder("picture-size");
  const std::string path = folder.path() + "/" + c.file;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                              static_cast<std::streamsize>(c.bytes.size()));
  std::int64_t width = -7;
  std::int64_t height = -7;
  ASSERT_EQ(ReadPictureHeaderSize(path, &width, &height), c.found);
  if (c.found) {
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureHeaderTest,
    ::testing::Values(
        HeaderCase{"png", "a.png", Png(30000, 20000), true, 30000, 20000},
        HeaderCase{"png_above_31_bits", "a.png", Png(0xFFFFFFFF, 1), true, 0xFFFFFFFF, 1},
        HeaderCase{"png_without_ihdr_first", "a.png", [] { Bytes b = Png(5, 5); b[12] = 'X'; return b; }(), false, 0, 0},
        HeaderCase{"png_cut_short", "a.png", Cut(Png(5, 5), 20), false, 0, 0},
        HeaderCase{"jpeg_after_app_segments", "a.jpg", Jpeg(60000, 50000, 0xC0), true, 60000, 50000},
        HeaderCase{"jpeg_progressive", "a.jpg", Jpeg(640, 480, 0xC2), true, 640, 480},
        HeaderCase{"jpeg_cut_before_frame", "a.jpg", Cut(Jpeg(640, 480, 0xC0), 2000), false, 0, 0},
        HeaderCase{"bmp_bottom_up", "a.bmp", Bmp(40000, 30), true, 40000, 30},
        HeaderCase{"bmp_top_down", "a.bmp", Bmp(64, -20000), true, 64, 20000},
        HeaderCase{"gif_image_larger_than_screen", "a.gif", Gif(65535, 65535), true, 65535, 65535},
        HeaderCase{"qoi", "a.qoi", Qoi(100000, 2), true, 100000, 2},
        HeaderCase{"tiff_little_endian_short_width", "a.tif", Tiff(false, 30000, 40000, 3), true, 30000, 40000},
        HeaderCase{"tiff_big_endian_long_width", "a.tif", Tiff(true, 70000, 9, 4), true, 70000, 9},
        HeaderCase{"tga_by_extension", "a.TGA", Tga(65535, 2), true, 65535, 2},
        HeaderCase{"tga_bytes_under_another_name", "a.img", Tga(65535, 2), false, 0, 0},
        HeaderCase{"unknown_format", "a.png", Bytes{'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
        HeaderCase{"empty_file", "a.png", Bytes{}, false, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(PictureHeaderFileTest, MissingFileHasNoSize) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  EXPECT_FALSE(ReadPictureHeaderSize("/nonexistent/picture.png", &width, &height));
}

struct LimitCase {
  const char* name;
  std::int64_t width;
  std::int64_t height;
  int maxWidth;
  int maxHeight;
  const char* refusal;  // "" when accepted
};

class PictureLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PictureLimitTest, RefusesSidesAboveTheTextureAndTooManyPixels) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(PictureSizeRefusal(c.width, c.height, c.maxWidth, c.maxHeight), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureLimitTest,
    ::testing::Values(
        LimitCase{"full_hd", 1920, 1080, 16384, 16384, ""},
        LimitCase{"sides_at_the_limit", 16384, 4096, 16384, 16384, ""},
        LimitCase{"exactly_64_mebipixels", 8192, 8192, 16384, 16384, ""},
        LimitCase{"too_wide", 16385, 1, 16384, 16384,
                  "declares 16385 x 1 pixels, more than the largest texture (16384 x 16384)"},
        LimitCase{"too_tall_for_a_smaller_renderer", 100, 8193, 8192, 8192,
                  "declares 100 x 8193 pixels, more than the largest texture (8192 x 8192)"},
        LimitCase{"huge_square", 30000, 30000, 16384, 16384,
                  "declares 30000 x 30000 pixels, more than the largest texture (16384 x 16384)"},
        LimitCase{"sides_fit_but_too_many_pixels", 16384, 4097, 16384, 16384,
                  "declares 16384 x 4097 pixels, more than 67108864 pixels"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(PictureRefusalLogTest, LogLineNamesTheFileAndTheReason) {
  EXPECT_EQ(RefusedPictureLogLine("./patterns/big.png", "declares 2 x 3 pixels, more than 1 pixels"),
            "Picture \"./patterns/big.png\" not loaded: it declares 2 x 3 pixels, more than 1 pixels");
}

}  // namespace
