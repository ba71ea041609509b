// JPEG screenshots, decoded again with libjpeg: size, quality, 2 x 1 subsampling and content.
#include <csetjmp>
#include <cstdio>
#include <fstream>

#include <jpeglib.h>

#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"

namespace {

// Filled only by DecodeJpeg below. It holds the header facts the checks need, plus packed RGB rows
// of width * 3 bytes. ok stays false when the file cannot be opened or libjpeg raises an error.
struct DecodedJpeg {
  bool ok = false;
  int width = 0;
  int height = 0;
  int sampling[3][2] = {};  // h and v factors per component
  int components = 0;
  unsigned luminanceTable[64] = {};  // natural order
  std::vector<unsigned char> rgb;
};

// manager must stay the first member. libjpeg hands back only the err pointer, and JumpOnError
// casts that pointer to the whole struct to reach jump.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the test process. It jumps back to the
// setjmp in DecodeJpeg with the value 1.
void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

DecodedJpeg DecodeJpeg(const std::string& path) {
  DecodedJpeg result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return result;
  jpeg_decompress_struct info;
  ErrorJump error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  // Any libjpeg error below lands here with setjmp returning nonzero. The decoder is destroyed,
  // the file is closed and ok is false, though fields read before the error may already be filled.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    result.ok = false;
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  result.width = static_cast<int>(info.image_width);
  result.height = static_cast<int>(info.image_height);
  result.components = info.num_components;
  // The c < 3 bound keeps a file with more components inside the three-row sampling array.
  for (int c = 0; c < info.num_components && c < 3; ++c) {
    result.sampling[c][0] = info.comp_info[c].h_samp_factor;
    result.sampling[c][1] = info.comp_info[c].v_samp_factor;
  }
  // Table 0 is the luminance table in a standard YCbCr JPEG. If the file has none, the entries
  // stay zero and ExpectQuality fails.
  if (info.quant_tbl_ptrs[0])
    for (int i = 0; i < 64; ++i) result.luminanceTable[i] = info.quant_tbl_ptrs[0]->quantval[i];
  // Forces conversion to RGB, so every output row is width * 3 bytes whatever the file's colour
  // space.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  result.rgb.resize(static_cast<size_t>(result.width) * result.height * 3);
  while (info.output_scanline < info.output_height) {
    // Each scanline is written straight into its place. For example, row 2 of a 256-wide picture
    // starts at byte 2 * 256 * 3 = 1536.
    JSAMPROW row = result.rgb.data() + static_cast<size_t>(info.output_scanline) * result.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  result.ok = true;
  return result;
}

Uint32 DecodedAt(const DecodedJpeg& jpeg, int x, int y) {
  // There is no bounds check, so callers keep x and y inside the picture. The bytes 255, 0, 0 pack
  // to 0xFF0000, with no alpha byte, to match the colours used in the checks.
  const unsigned char* p = &jpeg.rgb[(static_cast<size_t>(y) * jpeg.width + x) * 3];
  return static_cast<Uint32>(p[0]) << 16 | static_cast<Uint32>(p[1]) << 8 | p[2];
}

// The luminance table a quality of q gives: the standard table scaled by 200 - 2q percent.
void ExpectQuality(const DecodedJpeg& jpeg, int quality) {
  static const unsigned standard[64] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  // The quality must be 1 or more, since values below 50 divide by it. Quality 80 gives 40
  // percent, 20 gives 250 and 1 gives 5000.
  unsigned scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int i = 0; i < 64; ++i) {
    // Entry 0 at quality 80 gives (16 * 40 + 50) / 100 = 6. At quality 100 the scale is 0, so
    // every entry rounds to 0 and the clamp lifts it to 1.
    unsigned expected = std::clamp((standard[i] * scale + 50) / 100, 1u, 255u);
    ASSERT_EQ(jpeg.luminanceTable[i], expected) << "entry " << i;
  }
}

// Red on the left, blue on the right, split at x 128 of the 256-pixel screen.
void PaintHalves() {
  DrawFilledBox(0, 0, 128, 256, 0xFF0000);
  DrawFilledBox(128, 0, 256, 256, 0x0000FF);
}

TEST_F(GraphicsTest, ScreenshotIsAQuality80JpegWith2x1Sampling) {
  PaintHalves();
  std::string path = folder.File("shot.jpg");
  ASSERT_EQ(SaveScreenJpeg(0, 0, TestScreenWidth, TestScreenHeight, path, 80), 0);
  DecodedJpeg jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, 256);
  EXPECT_EQ(jpeg.height, 256);
  ASSERT_EQ(jpeg.components, 3);
  // 2 x 1 sampling means luminance has horizontal factor 2 and vertical factor 1, while both
  // chroma components stay at 1 x 1.
  EXPECT_EQ(jpeg.sampling[0][0], 2);
  EXPECT_EQ(jpeg.sampling[0][1], 1);
  for (int c = 1; c < 3; ++c) {
    EXPECT_EQ(jpeg.sampling[c][0], 1);
    EXPECT_EQ(jpeg.sampling[c][1], 1);
  }
  ExpectQuality(jpeg, 80);
  // Samples at x 40 and x 200 lie far from the colour edge at 128, so subsampling and quality 80
  // stay within a tolerance of 12.
  EXPECT_TRUE(ColorNear(DecodedAt(jpeg, 40, 128), 0xFF0000, 12));
  EXPECT_TRUE(ColorNear(DecodedAt(jpeg, 200, 128), 0x0000FF, 12));
  // After a successful save, no .part file is left beside the picture.
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

struct AreaCase {
  const char* name;
  int x1, y1, x2, y2;
  int width, height;
  Uint32 firstPixel;  // colour at the saved picture's top-left
};

class ScreenshotAreas : public GraphicsTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(ScreenshotAreas, SavesTheRectangleClippedToTheScreen) {
  const AreaCase& c = GetParam();
  PaintHalves();
  std::string path = folder.File("area.jpg");
  ASSERT_EQ(SaveScreenJpeg(c.x1, c.y1, c.x2, c.y2, path, 80), 0);
  DecodedJpeg jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, c.width);
  EXPECT_EQ(jpeg.height, c.height);
  // Sampling (1, 1) keeps off the block's edge pixel. min(1, size - 1) falls back to 0 when a side
  // is one pixel wide.
  EXPECT_TRUE(ColorNear(DecodedAt(jpeg, std::min(1, c.width - 1), std::min(1, c.height - 1)),
                        c.firstPixel, 16));
}

INSTANTIATE_TEST_SUITE_P(
    Areas, ScreenshotAreas,
    ::testing::Values(AreaCase{"inside", 10, 20, 110, 70, 100, 50, 0xFF0000},
                      AreaCase{"reversed", 250, 70, 150, 20, 100, 50, 0x0000FF},
                      AreaCase{"past_the_edges", -50, -50, 1000, 30, 256, 30, 0xFF0000},
                      AreaCase{"one_pixel", 200, 200, 201, 201, 1, 1, 0x0000FF},
                      AreaCase{"odd_width", 129, 0, 136, 9, 7, 9, 0x0000FF}),
    test_support::CaseName());

TEST_F(GraphicsTest, ScreenshotOfTheFrontBufferShowsThePresentedFrame) {
  DrawFilledBox(0, 0, 256, 256, 0x00FF00);
  PresentScreen();
  // This magenta box reaches only the back buffer. The front target must still show the presented
  // green frame, and the back target is restored afterwards.
  DrawFilledBox(0, 0, 256, 256, 0xFF00FF);
  SetDrawTarget(DrawTargetFront);
  std::string path = folder.File("front.jpg");
  ASSERT_EQ(SaveScreenJpeg(0, 0, 256, 256, path, 80), 0);
  SetDrawTarget(DrawTargetBack);
  DecodedJpeg jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_TRUE(ColorNear(DecodedAt(jpeg, 128, 128), 0x00FF00, 12));
}

TEST_F(GraphicsTest, ScreenshotReplacesAnExistingFile) {
  std::string path = folder.File("same.jpg");
  {
    std::ofstream junk(path, std::ios::binary);
    // A 1 MiB file of junk; a smaller result shows the file was replaced rather than written over
    // in place.
    junk << std::string(1 << 20, 'x');
  }
  PaintHalves();
  ASSERT_EQ(SaveScreenJpeg(0, 0, 256, 256, path, 80), 0);
  EXPECT_LT(std::filesystem::file_size(path), 1u << 20);
  EXPECT_TRUE(DecodeJpeg(path).ok);
}

TEST_F(GraphicsTest, ScreenshotFailuresWriteNothing) {
  PaintHalves();
  std::string missingFolder = folder.File("no/such/folder/shot.jpg");
  EXPECT_EQ(SaveScreenJpeg(0, 0, 256, 256, missingFolder, 80), -1);
  std::string empty = folder.File("empty.jpg");
  // Equal x corners give an empty area.
  EXPECT_EQ(SaveScreenJpeg(10, 10, 10, 100, empty, 80), -1);
  EXPECT_EQ(SaveScreenJpeg(300, 0, 400, 100, empty, 80), -1);  // wholly off screen
  EXPECT_EQ(SaveScreenJpeg(0, 0, 256, 256, "", 80), -1);
  EXPECT_FALSE(std::filesystem::exists(empty));
  // A folder in the way of the name: nothing replaces it and no partial file stays behind.
  std::string blocked = folder.File("blocked.jpg");
  std::filesystem::create_directory(blocked);
  // The inner folder makes blocked.jpg a non-empty directory.
  std::filesystem::create_directory(blocked + "/inner");
  EXPECT_EQ(SaveScreenJpeg(0, 0, 256, 256, blocked, 80), -1);
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_FALSE(std::filesystem::exists(blocked + ".part"));
}

TEST_F(GraphicsTest, ScreenshotQualityIsHeldInRange) {
  PaintHalves();
  // Each save reuses q.jpg. 0 and -7 must come out as quality 1, and 101 and 1000 as quality 100.
  for (int quality : {0, -7, 101, 1000}) {
    SCOPED_TRACE(quality);
    std::string path = folder.File("q.jpg");
    ASSERT_EQ(SaveScreenJpeg(0, 0, 64, 64, path, quality), 0);
    DecodedJpeg jpeg = DecodeJpeg(path);
    ASSERT_TRUE(jpeg.ok);
    ExpectQuality(jpeg, quality < 1 ? 1 : 100);
  }
}

}  // namespace
