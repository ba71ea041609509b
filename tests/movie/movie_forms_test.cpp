// Movies in the containers and codecs chart authors use, made here with frames that carry their
// index as a bar code: every frame comes at its presentation time from the first, seeks show the
// frame due at the time asked, and colours come out as the file tags them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/sdl/movie_decoder.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/case_name.h"

namespace {

constexpr int FormFrames = 50;  // 2 s at 25 frames per second
constexpr int FormFrameMs = 40;

struct FormCase {
  const char* name;
  const char* file;       // its extension picks the container unless `container` does
  const char* container;  // an FFmpeg muxer name, or nullptr
  const char* codec;      // an FFmpeg encoder name, nullptr for the writer's default
  int bFrames;
  int keyInterval;           // frames from one key frame to the next
  unsigned tag;              // the container's codec tag, 0 for the muxer's own
  int width = FixtureWidth;  // program streams are made larger: a frame spreads over several packs
  int height = FixtureHeight;
  // Frames written after the FormFrames checked, for an encoder that loses its last ones.
  int tail = 0;
};

const FormCase FormCases[] = {
    {"MPEG-4 with B-frames in AVI", "mpeg4_b.avi", nullptr, "mpeg4", 2, 25,
     MKTAG('X', 'V', 'I', 'D')},
    {"Xvid packed B-frames in AVI", "xvid_b.avi", nullptr, "libxvid", 2, 25,
     MKTAG('X', 'V', 'I', 'D'), FixtureWidth, FixtureHeight, 3},
    {"MPEG-4 in AVI", "mpeg4.avi", nullptr, "mpeg4", 0, 25, 0},
    {"H.264 with B-frames in AVI", "h264_b.avi", nullptr, "libx264", 3, 25, 0},
    {"MPEG-1 with B-frames in AVI", "mpeg1_b.avi", nullptr, "mpeg1video", 2, 12, 0},
    {"MPEG-1 in MPEG-PS", "mpeg1.mpg", nullptr, "mpeg1video", 2, 12, 0, 640, 480},
    {"MPEG-2 in MPEG-PS", "mpeg2.mpg", "vob", "mpeg2video", 2, 12, 0, 640, 480},
    {"H.264 in MPEG-PS", "h264.mpg", "vob", "libx264", 3, 25, 0, 640, 480},
    {"MPEG-2 in MPEG-TS", "mpeg2.ts", nullptr, "mpeg2video", 2, 12, 0},
    {"H.264 in MPEG-TS", "h264.ts", nullptr, "libx264", 3, 25, 0},
    {"H.264 in MPEG-TS with one key frame", "h264_one_key.ts", nullptr, "libx264", 3, 1000, 0},
    {"MPEG-4 with B-frames in MP4", "mpeg4_b.mp4", nullptr, "mpeg4", 2, 25, 0},
    {"H.264 with B-frames in MP4", "h264_b.mp4", nullptr, "libx264", 3, 25, 0},
    {"H.264 with B-frames in Matroska", "h264_b.mkv", nullptr, "libx264", 3, 25, 0},
    {"H.264 with B-frames in FLV", "h264_b.flv", nullptr, "libx264", 3, 25, 0},
    {"VP8 in WebM", "vp8.webm", nullptr, "libvpx", 0, 25, 0},
    {"VP9 in WebM", "vp9.webm", nullptr, "libvpx-vp9", 0, 25, 0},
    {"Theora in Ogg", "theora.ogv", nullptr, nullptr, 0, 25, 0},
};

// The folder of the movies written so far, removed when the program ends.
struct FormFolder {
  std::string path = test_support::MakeTempFolder("movie_forms");
  std::map<std::string, std::string> written;  // file name -> "" or what went wrong
  ~FormFolder() { test_support::RemoveTempFolder(path); }
};

FormFolder& Folder() {
  static FormFolder folder;
  return folder;
}

// Writes a row's movie on first use; its path, "" (with a failure) when it cannot be written.
std::string FormMovie(const FormCase& c) {
  FormFolder& folder = Folder();
  const std::string path = folder.path + "/" + c.file;
  auto found = folder.written.find(c.file);
  if (found == folder.written.end()) {
    MovieEncoding encoding;
    encoding.fps = 1000 / FormFrameMs;
    encoding.container = c.container;
    encoding.codec = c.codec;
    encoding.codecTag = c.tag;
    encoding.bFrames = c.bFrames;
    encoding.keyInterval = c.keyInterval;
    std::string error = folder.path.empty() ? "no temporary folder"
                                            : WriteMovie(path, FormFrames + c.tail, c.width,
                                                         c.height, encoding, PaintMovieFrame);
    found = folder.written.emplace(c.file, error).first;
  }
  EXPECT_EQ(found->second, "") << c.file;
  return found->second.empty() ? path : "";
}

int Barcode(const MovieFrame& frame) {
  return ReadMovieBarcode(frame.planes[0].data(), frame.pitches[0], frame.width, frame.height);
}

class MovieForms : public testing::TestWithParam<FormCase> {};

// Frame k, and no other, comes at k x 40 ms; the track ends after the last one.
TEST_P(MovieForms, EveryFrameComesAtItsPresentationTime) {
  const std::string path = FormMovie(GetParam());
  ASSERT_NE(path, "");
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(path, &frame));
  std::ostringstream got;  // "index@ms" of every frame, for the failure message
  bool right = true;
  int count = 0;
  do {
    got << Barcode(frame) << "@" << frame.ms << " ";
    right = right && Barcode(frame) == count && frame.ms == count * FormFrameMs;
    ++count;
  } while (count < FormFrames && decoder.DecodeNext(&frame));
  EXPECT_TRUE(right && count == FormFrames) << got.str();
  if (GetParam().tail == 0) {
    EXPECT_FALSE(decoder.DecodeNext(&frame));
  }
}

// Each seek shows the frame due at the time asked, and the next frame follows it.
TEST_P(MovieForms, SeeksShowTheFrameDue) {
  struct SeekCase {
    long long ms;
    int frame;
  };
  // In this order on one decoder: mid-movie, the start, inside the first group of pictures, a key
  // frame and the frame before it, the last frame, back again.
  const SeekCase seeks[] = {{1100, 27}, {0, 0},  {200, 5},   {480, 12}, {479, 11},
                            {1990, 49}, {40, 1}, {1000, 25}, {999, 24}, {0, 0}};
  const std::string path = FormMovie(GetParam());
  ASSERT_NE(path, "");
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(path, &frame));
  for (const SeekCase& seek : seeks) {
    SCOPED_TRACE("seek to " + std::to_string(seek.ms));
    ASSERT_TRUE(decoder.SeekTo(seek.ms, &frame));
    EXPECT_EQ(Barcode(frame), seek.frame);
    EXPECT_EQ(frame.ms, seek.frame * FormFrameMs);
    if (seek.frame + 1 >= FormFrames) continue;
    ASSERT_TRUE(decoder.DecodeNext(&frame));
    EXPECT_EQ(Barcode(frame), seek.frame + 1);
    EXPECT_EQ(frame.ms, (seek.frame + 1) * FormFrameMs);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MovieForms, testing::ValuesIn(FormCases), test_support::CaseName());

// Colours: frames of solid patches of known RGB, written as YUV of the tagged matrix and range.
// The decoder hands out the BT.601 limited-range YUV the texture draws, so that reading its output
// back as BT.601 gives the source colours.

struct Rgb {
  double r, g, b;  // 0 to 255
};

const Rgb Patches[] = {{255, 0, 0},   {0, 255, 0},    {0, 0, 255},
                       {255, 255, 0}, {40, 200, 220}, {128, 128, 128}};
constexpr int PatchCount = sizeof Patches / sizeof Patches[0];

struct Matrix {
  double kr, kb;  // luma weights of red and blue
};
constexpr Matrix Bt601 = {0.299, 0.114};
constexpr Matrix Bt709 = {0.2126, 0.0722};

// Y, Cb, Cr of a colour in the given matrix and range (ITU-R BT.601 / BT.709 formulas).
void ToYuv(const Rgb& rgb, Matrix m, bool full, double yuv[3]) {
  const double r = rgb.r / 255, g = rgb.g / 255, b = rgb.b / 255;
  const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * b;
  const double cb = (b - y) / (2 * (1 - m.kb));
  const double cr = (r - y) / (2 * (1 - m.kr));
  yuv[0] = full ? 255 * y : 16 + 219 * y;
  yuv[1] = 128 + (full ? 255 : 224) * cb;
  yuv[2] = 128 + (full ? 255 : 224) * cr;
}

Rgb FromYuv601Limited(double y, double cb, double cr) {
  const Matrix m = Bt601;
  const double luma = (y - 16) / 219, pb = (cb - 128) / 224, pr = (cr - 128) / 224;
  const double r = luma + 2 * (1 - m.kr) * pr;
  const double b = luma + 2 * (1 - m.kb) * pb;
  const double g = (luma - m.kr * r - m.kb * b) / (1 - m.kr - m.kb);
  return {255 * r, 255 * g, 255 * b};
}

// Patch i is the column i of the frame, PatchCount columns in all.
int PatchLeft(int width, int i) { return width * i / PatchCount; }

// Fills column i of the frame with Patches[i] in the matrix and range given.
void PaintPatches(AVFrame* frame, Matrix matrix, bool full) {
  for (int i = 0; i < PatchCount; ++i) {
    double yuv[3];
    ToYuv(Patches[i], matrix, full, yuv);
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane == 0 ? 0 : 1;
      const int left = PatchLeft(frame->width, i) >> shift;
      const int right = PatchLeft(frame->width, i + 1) >> shift;
      const auto value = static_cast<unsigned char>(std::clamp(std::lround(yuv[plane]), 0L, 255L));
      for (int y = 0; y < frame->height >> shift; ++y) {
        std::fill_n(frame->data[plane] + y * frame->linesize[plane] + left, right - left, value);
      }
    }
  }
}

struct ColourCase {
  const char* name;
  const char* file;
  const char* codec;
  int width, height;
  AVColorSpace space;  // tagged; the matrix used is BT.709 when so tagged, else BT.601
  AVColorRange range;  // tagged; full range when AVCOL_RANGE_JPEG
};

const ColourCase ColourCases[] = {
    {"BT.709 HD H.264", "bt709.mkv", "libx264", 1280, 720, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {"BT.709 full range H.264", "bt709_full.mkv", "libx264", 320, 240, AVCOL_SPC_BT709,
     AVCOL_RANGE_JPEG},
    {"BT.601 full range H.264", "bt601_full.mkv", "libx264", 320, 240, AVCOL_SPC_SMPTE170M,
     AVCOL_RANGE_JPEG},
    {"BT.601 full range VP9", "bt601_full.webm", "libvpx-vp9", 320, 240, AVCOL_SPC_SMPTE170M,
     AVCOL_RANGE_JPEG},
    {"BT.601 tagged H.264", "bt601.mkv", "libx264", 320, 240, AVCOL_SPC_SMPTE170M,
     AVCOL_RANGE_MPEG},
    {"untagged SD MPEG-4", "untagged.avi", "mpeg4", 320, 240, AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_UNSPECIFIED},
    {"untagged HD H.264", "untagged_hd.mkv", "libx264", 1280, 720, AVCOL_SPC_UNSPECIFIED,
     AVCOL_RANGE_UNSPECIFIED},
};

class MovieColours : public testing::TestWithParam<ColourCase> {};

TEST_P(MovieColours, ComeOutAsTagged) {
  const ColourCase& c = GetParam();
  const Matrix matrix = c.space == AVCOL_SPC_BT709 ? Bt709 : Bt601;
  const bool full = c.range == AVCOL_RANGE_JPEG;
  const std::string path = Folder().path + "/" + c.file;
  MovieEncoding encoding;
  encoding.codec = c.codec;
  encoding.colorSpace = c.space;
  encoding.colorRange = c.range;
  encoding.encoderQuantiser = 2;
  ASSERT_EQ(WriteMovie(path, 2, c.width, c.height, encoding,
                       [&](AVFrame* frame, int) { PaintPatches(frame, matrix, full); }),
            "");
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(path, &frame));
  for (int i = 0; i < PatchCount; ++i) {
    const int x = (PatchLeft(c.width, i) + PatchLeft(c.width, i + 1)) / 2;
    const int y = c.height / 2;
    const Rgb got = FromYuv601Limited(frame.planes[0][y * frame.pitches[0] + x],
                                      frame.planes[1][y / 2 * frame.pitches[1] + x / 2],
                                      frame.planes[2][y / 2 * frame.pitches[2] + x / 2]);
    // Coding and the 8-bit steps of a conversion through RGB: up to 5 of 255 seen; a wrong matrix
    // or range is off by 17 to 44.
    const double error = std::max({std::abs(got.r - Patches[i].r), std::abs(got.g - Patches[i].g),
                                   std::abs(got.b - Patches[i].b)});
    EXPECT_LT(error, 8) << "patch " << i << ": " << Patches[i].r << "," << Patches[i].g << ","
                        << Patches[i].b << " came out " << got.r << "," << got.g << "," << got.b;
  }
}

INSTANTIATE_TEST_SUITE_P(Tags, MovieColours, testing::ValuesIn(ColourCases),
                         test_support::CaseName());

}  // namespace
