// PNG and JPEG pictures of every legal form decode to the pixels the form defines: files written
// at test time by libpng's and libjpeg's writers from known samples, so that the expected pixels
// come from the samples (and, for the lossy JPEG, from ImageMagick's decode as well), never from
// the decoder under test. JPEG files whose scans would hold the viewer are refused, within a bound
// on the thread's CPU time, with a log line.
#include <png.h>
#include <time.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/sdl/jpeg_picture.h"
#include "platform/sdl/picture_decode.h"
#include "platform/sdl/png_picture.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/cpu_clock.h"
#include "tests/support/file_text.h"

namespace {

using namespace test_support;

// ---- PNG ----------------------------------------------------------------------------------------

constexpr int PngWidth = 10;  // not a multiple of 8: every interlace pass is partial
constexpr int PngHeight = 9;

struct PngForm {
  std::string name;
  int colourType;
  int depth;
  bool trns;
  bool interlaced;
};

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Sample c of pixel i, spread over the whole range of the depth.
unsigned Sample(int i, int c, int depth) {
  if (depth == 16) return static_cast<unsigned>(i * 4099 + c * 30011 + 77) % 65536;
  return static_cast<unsigned>(i * 37 + c * 101 + 13) % (1u << depth);
}

// A sample widened or rounded to 8 bits, as the PNG definition scales it.
unsigned To8(unsigned v, int depth) {
  if (depth == 16) return (v * 255 + 32767) / 65535;
  return v * 255 / ((1u << depth) - 1);
}

Uint32 Argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// The samples of every pixel of a form, and its palette and tRNS.
struct PngPicture {
  std::vector<std::vector<unsigned>> samples;  // per pixel, Channels() samples at the form's depth
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  png_color_16 key = {};  // the transparent grey or colour
  std::vector<Uint32> expected;
};

PngPicture MakePngPicture(const PngForm& form) {
  PngPicture p;
  const int channels = Channels(form.colourType);
  for (int i = 0; i < PngWidth * PngHeight; ++i) {
    std::vector<unsigned> s;
    for (int c = 0; c < channels; ++c) s.push_back(Sample(i, c, form.depth));
    p.samples.push_back(s);
  }
  // A key of 16-bit RGB matched by pixel 0 alone: pixel 1 shares its high bytes.
  if (form.colourType == PNG_COLOR_TYPE_RGB && form.depth == 16) {
    p.samples[1] = p.samples[0];
    p.samples[1][0] ^= 1;
  }
  if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int j = 0; j < (1 << form.depth); ++j) {
      p.palette.push_back({static_cast<png_byte>(j * 53 + 7), static_cast<png_byte>(j * 101),
                           static_cast<png_byte>(255 - j * 197)});
      if (form.trns && j < 3 * (1 << form.depth) / 4 + 1)
        p.paletteAlpha.push_back(static_cast<png_byte>(j * 71));
    }
  }
  const std::vector<unsigned>& first = p.samples[0];
  if (form.colourType == PNG_COLOR_TYPE_GRAY) p.key.gray = static_cast<png_uint_16>(first[0]);
  if (form.colourType == PNG_COLOR_TYPE_RGB) {
    p.key.red = static_cast<png_uint_16>(first[0]);
    p.key.green = static_cast<png_uint_16>(first[1]);
    p.key.blue = static_cast<png_uint_16>(first[2]);
  }
  for (const std::vector<unsigned>& s : p.samples) {
    const int d = form.depth;
    switch (form.colourType) {
      case PNG_COLOR_TYPE_GRAY: {
        const unsigned v = To8(s[0], d);
        p.expected.push_back(Argb(form.trns && s[0] == first[0] ? 0 : 255, v, v, v));
        break;
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const unsigned v = To8(s[0], d);
        p.expected.push_back(Argb(To8(s[1], d), v, v, v));
        break;
      }
      case PNG_COLOR_TYPE_RGB:
        p.expected.push_back(Argb(form.trns && s == first ? 0 : 255, To8(s[0], d), To8(s[1], d),
                                  To8(s[2], d)));
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        p.expected.push_back(Argb(To8(s[3], d), To8(s[0], d), To8(s[1], d), To8(s[2], d)));
        break;
      default: {
        const png_color& e = p.palette[s[0]];
        const unsigned a = s[0] < p.paletteAlpha.size() ? p.paletteAlpha[s[0]] : 255;
        p.expected.push_back(Argb(a, e.red, e.green, e.blue));
      }
    }
  }
  return p;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

// The form written by libpng; empty when libpng fails.
Bytes WritePngForm(const PngForm& form, const PngPicture& p) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = Channels(form.colourType);
  const size_t rowBytes = (static_cast<size_t>(PngWidth) * channels * form.depth + 7) / 8;
  std::vector<Bytes> rows(PngHeight, Bytes(rowBytes, 0));
  std::vector<png_bytep> rowPointers;
  for (int y = 0; y < PngHeight; ++y) {
    Bytes& row = rows[y];
    int bit = 0;
    for (int x = 0; x < PngWidth; ++x)
      for (unsigned v : p.samples[y * PngWidth + x]) {
        if (form.depth == 16) {
          row[bit / 8] = static_cast<unsigned char>(v >> 8);
          row[bit / 8 + 1] = static_cast<unsigned char>(v);
        } else {
          row[bit / 8] |= static_cast<unsigned char>(v << (8 - form.depth - bit % 8));
        }
        bit += form.depth;
      }
    rowPointers.push_back(row.data());
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, PngWidth, PngHeight, form.depth, form.colourType,
               form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.palette.empty())
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
  if (form.trns) {
    png_color_16 key = p.key;
    png_set_tRNS(png, info, p.paletteAlpha.empty() ? nullptr : p.paletteAlpha.data(),
                 static_cast<int>(p.paletteAlpha.size()), &key);
  }
  png_write_info(png, info);
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<PngForm> AllPngForms() {
  struct Type {
    const char* name;
    int colourType;
    std::vector<int> depths;
    bool trns;  // may have tRNS
  };
  const Type types[] = {{"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},
                        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
                        {"rgb", PNG_COLOR_TYPE_RGB, {8, 16}, true},
                        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
                        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false}};
  std::vector<PngForm> forms;
  for (const Type& t : types)
    for (int depth : t.depths)
      for (int trns = 0; trns <= (t.trns ? 1 : 0); ++trns)
        for (int interlaced = 0; interlaced <= 1; ++interlaced) {
          const std::string name = std::string(t.name) + " " + std::to_string(depth) +
                                   (trns ? " trns" : "") + (interlaced ? " interlaced" : "");
          forms.push_back({name, t.colourType, depth, trns != 0, interlaced != 0});
        }
  return forms;
}

// The decoded picture's pixels, row by row; empty when it was not decoded (with the reason).
std::vector<Uint32> DecodedPixels(const std::string& path, int* width, int* height,
                                  std::string* refusal) {
  OpenedPicture opened = OpenPicture(path, 16384, 16384);
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  *refusal = picture.refusal;
  std::vector<Uint32> pixels;
  const SDL_Surface* s = picture.surface;
  if (!s) return pixels;
  *width = s->w;
  *height = s->h;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      pixels.push_back(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                       static_cast<size_t>(y) * s->pitch)[x]);
  SDL_FreeSurface(picture.surface);
  return pixels;
}

std::string Hex(Uint32 v) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

class PngForms : public ::testing::TestWithParam<PngForm> {
 protected:
  ::TempFolder folder;
};

TEST_P(PngForms, DecodeToTheSamplesTheFormDefines) {
  const PngForm& form = GetParam();
  const PngPicture p = MakePngPicture(form);
  const Bytes bytes = WritePngForm(form, p);
  ASSERT_FALSE(bytes.empty());
  const std::string path = folder.File("form.png");
  ASSERT_TRUE(WriteBytes(path, bytes));
  int w = 0, h = 0;
  std::string refusal;
  const std::vector<Uint32> pixels = DecodedPixels(path, &w, &h, &refusal);
  ASSERT_FALSE(pixels.empty()) << refusal;
  ASSERT_EQ(w, PngWidth);
  ASSERT_EQ(h, PngHeight);
  int wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != p.expected[i] && ++wrong <= 4)
      ADD_FAILURE() << "pixel " << i << ": got " << Hex(pixels[i]) << ", expected "
                    << Hex(p.expected[i]);
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, PngForms, ::testing::ValuesIn(AllPngForms()), CaseName());

// ---- PNG broken but whole -----------------------------------------------------------------------

struct WholeCase {
  const char* name;
  // The bytes of a whole 8-bit RGB PNG made from its chunks: signature, IHDR, then the rest.
  std::function<Bytes(const Bytes& ihdr, const Bytes& idat)> make;
  const char* refusal;  // nullptr: drawn
};

const char* const ChunkCutShort = "is cut short: a chunk runs past the end of the file";

// 8 x 6 pixels of 0x336699, and its IHDR and IDAT data.
Bytes WholePngIhdr() {
  Bytes ihdr;
  PutBig(ihdr, 8, 4);
  PutBig(ihdr, 6, 4);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  return ihdr;
}

Bytes WholePngIdat() {
  Bytes rows;
  for (int y = 0; y < 6; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 8; ++x) rows.insert(rows.end(), {0x33, 0x66, 0x99});
  }
  uLongf size = compressBound(rows.size());
  Bytes out(size);
  compress2(out.data(), &size, rows.data(), rows.size(), 9);
  out.resize(size);
  return out;
}

Bytes PngStart(const Bytes& ihdr) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(out, "IHDR", ihdr);
  return out;
}

class BrokenButWholePngs : public ::testing::TestWithParam<WholeCase> {
 protected:
  ::TempFolder folder;
};

TEST_P(BrokenButWholePngs, AreDrawnWhenTheirPixelsAreWhole) {
  const WholeCase& c = GetParam();
  const std::string path = folder.File("whole.png");
  ASSERT_TRUE(WriteBytes(path, c.make(WholePngIhdr(), WholePngIdat())));
  int w = 0, h = 0;
  std::string refusal;
  const std::vector<Uint32> pixels = DecodedPixels(path, &w, &h, &refusal);
  if (c.refusal) {
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(refusal, c.refusal);
    return;
  }
  ASSERT_EQ(pixels.size(), 48u) << refusal;
  for (Uint32 p : pixels) ASSERT_EQ(p, 0xFF336699u);
}

// A text chunk of 1000 bytes, whose first 500 are kept when cut.
Bytes TextChunk(bool cut) {
  Bytes text = {'k', 0};
  text.resize(1000, 'x');
  Bytes chunk;
  PutPngChunk(chunk, "tEXt", text);
  return cut ? Cut(chunk, 500) : chunk;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Chunk(const char* type, const Bytes& data) {
  Bytes out;
  PutPngChunk(out, type, data);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenButWholePngs,
    ::testing::Values(
        WholeCase{"without iend",
                  [](const Bytes& ihdr, const Bytes& idat) {
                    return Join(PngStart(ihdr), Chunk("IDAT", idat));
                  },
                  nullptr},
        WholeCase{"text chunk cut after the image data",
                  [](const Bytes& ihdr, const Bytes& idat) {
                    return Join(Join(PngStart(ihdr), Chunk("IDAT", idat)), TextChunk(true));
                  },
                  nullptr},
        WholeCase{"whole text chunk after the image data, no iend",
                  [](const Bytes& ihdr, const Bytes& idat) {
                    return Join(Join(PngStart(ihdr), Chunk("IDAT", idat)), TextChunk(false));
                  },
                  nullptr},
        WholeCase{"image data in two chunks, the second cut",
                  [](const Bytes& ihdr, const Bytes& idat) {
                    const Bytes half(idat.begin(), idat.begin() + idat.size() / 2);
                    const Bytes rest(idat.begin() + idat.size() / 2, idat.end());
                    return Cut(Join(Join(PngStart(ihdr), Chunk("IDAT", half)), Chunk("IDAT", rest)),
                               8 + 25 + 12 + half.size() + 10);
                  },
                  ChunkCutShort},
        // The file ends after a whole chunk holding half the image data: libpng asks for the next
        // chunk, which a reader ignoring the file's end would give as the last one again, for ever.
        WholeCase{"image data stopping short at the end of the file",
                  [](const Bytes& ihdr, const Bytes& idat) {
                    const Bytes half(idat.begin(), idat.begin() + idat.size() / 2);
                    return Join(PngStart(ihdr), Chunk("IDAT", half));
                  },
                  "failed to decode: file cut short"},
        WholeCase{"text chunk cut before the image data",
                  [](const Bytes& ihdr, const Bytes&) {
                    return Join(PngStart(ihdr), TextChunk(true));
                  },
                  ChunkCutShort}),
    CaseName());

// Each decoder reads the size again from the file it decodes (which may have changed since its
// header was checked) and stops before allocating for more than any picture may have.
TEST(PngJpegDecode, ChecksTheSizeItReadsItself) {
  const struct {
    SDL_Surface* (*decode)(SDL_RWops*, std::string*);
    Bytes bytes;
  } files[] = {{DecodePng, Png(16000, 16000)}, {DecodeJpeg, Jpeg(16000, 16000)}};
  for (const auto& f : files) {
    SDL_RWops* file = SDL_RWFromConstMem(f.bytes.data(), static_cast<int>(f.bytes.size()));
    std::string failure;
    EXPECT_EQ(f.decode(file, &failure), nullptr);
    EXPECT_EQ(failure, "picture larger than the largest allowed");
    SDL_RWclose(file);
  }
}

// ---- JPEG ---------------------------------------------------------------------------------------

constexpr int JpegSide = 32;  // four quadrants of 16 x 16, whole blocks at any sampling

enum class JpegKind { Grey, YCbCr444, YCbCr420, Rgb, Cmyk, Ycck, PlainCmyk };

struct JpegForm {
  const char* name;
  JpegKind kind;
  bool progressive;
  bool arithmetic;
  bool magick;  // ImageMagick's decode is a reference too (it reads no marker-less CMYK as plain)
};

// The quadrants' colours, 0xRRGGBB.
const Uint32 QuadrantColours[4] = {0xFF0000, 0x00A000, 0x1428E6, 0x808080};

Uint32 QuadrantColour(int x, int y) { return QuadrantColours[(y / 16) * 2 + x / 16]; }

// The inks of a colour as Adobe stores them, inverted: each of C, M, Y is its colour channel over
// K, and K is 255 where no black ink is needed.
void AdobeInks(Uint32 rgb, unsigned char* inks) {
  if (rgb == 0x808080) {
    inks[0] = inks[1] = inks[2] = 255;
    inks[3] = 128;
    return;
  }
  inks[0] = static_cast<unsigned char>(rgb >> 16);
  inks[1] = static_cast<unsigned char>(rgb >> 8);
  inks[2] = static_cast<unsigned char>(rgb);
  inks[3] = 255;
}

Bytes WriteJpegForm(const JpegForm& form) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JpegSide;
  cinfo.image_height = JpegSide;
  const bool cmyk =
      form.kind == JpegKind::Cmyk || form.kind == JpegKind::Ycck || form.kind == JpegKind::PlainCmyk;
  cinfo.input_components = form.kind == JpegKind::Grey ? 1 : cmyk ? 4 : 3;
  cinfo.in_color_space = form.kind == JpegKind::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (form.kind == JpegKind::Rgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (form.kind == JpegKind::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (form.kind == JpegKind::PlainCmyk) cinfo.write_Adobe_marker = FALSE;
  if (form.kind != JpegKind::YCbCr420)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.arith_code = form.arithmetic ? TRUE : FALSE;
  if (form.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  Bytes row(JpegSide * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < JpegSide; ++x) {
      const Uint32 rgb = QuadrantColour(x, y);
      unsigned char* p = &row[x * cinfo.input_components];
      if (form.kind == JpegKind::Grey) {
        p[0] = static_cast<unsigned char>(Green(rgb));
      } else if (cmyk) {
        AdobeInks(rgb, p);
        if (form.kind == JpegKind::PlainCmyk)
          for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(255 - p[i]);
      } else {
        p[0] = static_cast<unsigned char>(Red(rgb));
        p[1] = static_cast<unsigned char>(Green(rgb));
        p[2] = static_cast<unsigned char>(Blue(rgb));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// ImageMagick's decode of path as 8-bit RGBA, as 0xAARRGGBB; empty when it cannot run.
std::vector<Uint32> MagickPixels(const std::string& path) {
  const std::string out = path + ".rgba";
  const std::string command = "convert '" + path + "' -depth 8 'RGBA:" + out + "' 2>/dev/null";
  std::vector<Uint32> pixels;
  if (std::system(command.c_str()) != 0) return pixels;
  std::ifstream in(out, std::ios::binary);
  unsigned char p[4];
  while (in.read(reinterpret_cast<char*>(p), 4)) pixels.push_back(Argb(p[3], p[0], p[1], p[2]));
  return pixels;
}

class JpegForms : public ::testing::TestWithParam<JpegForm> {
 protected:
  ::TempFolder folder;
};

TEST_P(JpegForms, DecodeToTheColoursWritten) {
  const JpegForm& form = GetParam();
  const std::string path = folder.File("form.jpg");
  ASSERT_TRUE(WriteBytes(path, WriteJpegForm(form)));
  int w = 0, h = 0;
  std::string refusal;
  const std::vector<Uint32> pixels = DecodedPixels(path, &w, &h, &refusal);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(JpegSide * JpegSide)) << refusal;
  // Each quadrant's inside, away from the edges where chroma is interpolated.
  for (int y = 0; y < JpegSide; ++y)
    for (int x = 0; x < JpegSide; ++x) {
      const Uint32 got = pixels[y * JpegSide + x];
      ASSERT_EQ(got >> 24, 0xFFu) << "pixel " << x << ", " << y;
      if (x % 16 < 4 || x % 16 >= 12 || y % 16 < 4 || y % 16 >= 12) continue;
      Uint32 want = QuadrantColour(x, y);
      if (form.kind == JpegKind::Grey) want = Green(want) * 0x010101u;
      ASSERT_TRUE(ColorNear(got, want, 3)) << "pixel " << x << ", " << y;
    }
  if (!form.magick) return;
  const std::vector<Uint32> magick = MagickPixels(path);
  ASSERT_EQ(magick.size(), pixels.size()) << "ImageMagick's convert did not decode " << path;
  for (size_t i = 0; i < pixels.size(); ++i)
    ASSERT_TRUE(ColorNear(pixels[i], magick[i], 1)) << "pixel " << i << " against ImageMagick";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, JpegForms,
    ::testing::Values(JpegForm{"grey", JpegKind::Grey, false, false, true},
                      JpegForm{"grey progressive", JpegKind::Grey, true, false, true},
                      JpegForm{"ycbcr 444", JpegKind::YCbCr444, false, false, true},
                      JpegForm{"ycbcr 420", JpegKind::YCbCr420, false, false, true},
                      JpegForm{"ycbcr 420 progressive", JpegKind::YCbCr420, true, false, true},
                      JpegForm{"ycbcr 420 arithmetic", JpegKind::YCbCr420, false, true, true},
                      JpegForm{"ycbcr progressive arithmetic", JpegKind::YCbCr420, true, true,
                               true},
                      JpegForm{"rgb", JpegKind::Rgb, false, false, true},
                      JpegForm{"adobe cmyk", JpegKind::Cmyk, false, false, true},
                      JpegForm{"adobe cmyk progressive", JpegKind::Cmyk, true, false, true},
                      JpegForm{"adobe ycck", JpegKind::Ycck, false, false, true},
                      JpegForm{"adobe ycck progressive", JpegKind::Ycck, true, false, true},
                      JpegForm{"cmyk without adobe marker", JpegKind::PlainCmyk, false, false,
                               false}),
    CaseName());

// ---- Slow JPEG files ----------------------------------------------------------------------------

// A progressive JPEG of side x side, all of one grey, made by libjpeg with a DC scan of every
// component and one AC scan each; then `copies` copies of its first scan (DC, every component) or
// of its last (AC of one component) before the end marker. libjpeg decodes each copy over every
// block of its components, and copies code nothing new: Huffman coding spends a few end-of-band
// runs on a scan, arithmetic coding a few bytes.
Bytes ManyScanJpeg(int side, bool arithmetic, bool copyDcScan, int copies) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(side);
  cinfo.image_height = static_cast<JDIMENSION>(side);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  static jpeg_scan_info script[4];
  script[0] = {3, {0, 1, 2, 0}, 0, 0, 0, 0};
  for (int c = 0; c < 3; ++c) script[1 + c] = {1, {c, 0, 0, 0}, 1, 63, 0, 0};
  cinfo.scan_info = script;
  cinfo.num_scans = 4;
  jpeg_start_compress(&cinfo, TRUE);
  const Bytes row(static_cast<size_t>(side) * 3, 0x80);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row.data())};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  // The segments from each scan's tables (DHT or DAC right before its SOS) to its data's end.
  std::vector<std::pair<size_t, size_t>> scans;
  size_t at = 2;
  size_t tables = 0;
  bool inTables = false;
  while (at + 4 <= out.size() && out[at] == 0xFF) {
    const int marker = out[at + 1];
    if (marker == 0xD9) break;
    const size_t length = static_cast<size_t>(out[at + 2]) << 8 | out[at + 3];
    if (marker == 0xC4 || marker == 0xCC) {
      if (!inTables) tables = at;
      inTables = true;
      at += 2 + length;
      continue;
    }
    if (marker != 0xDA) {
      inTables = false;
      at += 2 + length;
      continue;
    }
    const size_t start = inTables ? tables : at;
    inTables = false;
    at += 2 + length;
    while (at + 1 < out.size() &&
           !(out[at] == 0xFF && out[at + 1] != 0 && (out[at + 1] < 0xD0 || out[at + 1] > 0xD7)))
      ++at;
    scans.push_back({start, at});
  }
  if (scans.size() != 4) return {};
  const auto [from, to] = copyDcScan ? scans.front() : scans.back();
  const Bytes scan(out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(to));
  Bytes file(out.begin(), out.begin() + static_cast<long>(scans.back().second));
  for (int i = 0; i < copies; ++i) file.insert(file.end(), scan.begin(), scan.end());
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

using test_support::ThreadCpuSeconds;

using test_support::FileText;

struct SlowCase {
  const char* name;
  std::function<Bytes()> make;
  std::string refusal;  // what the log says after "it "; empty: drawn
  std::string failure;  // the decoder's own reason, for a file that reaches it anyway
};

class SlowJpegs : public GraphicsTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowJpegs, AreRefusedOrDecodedWithinTheCpuBound) {
  const SlowCase& c = GetParam();
  TempWorkFolder work;
  ASSERT_TRUE(work.Enter("gfxlog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  const std::string path = work.path() + "/slow.jpg";
  const Bytes bytes = c.make();
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(WriteBytes(path, bytes));
  // The decode runs on this thread: a load not prefetched.
  const double start = ThreadCpuSeconds();
  const int graph = LoadGraph(path);
  const double seconds = ThreadCpuSeconds() - start;
  EXPECT_LT(seconds, 2.0) << "CPU seconds to load " << bytes.size() << " bytes";
  std::printf("[ cpu      ] %.3f s for %zu bytes\n", seconds, bytes.size());
  EXPECT_EQ(graph == -1, !c.refusal.empty());
  ShutdownPlatform();
  const std::string log = FileText(work.path() + "/log.txt");
  if (c.refusal.empty()) {
    EXPECT_EQ(log.find("not loaded"), std::string::npos) << log;
  } else {
    const std::string line = "Picture \"" + path + "\" not loaded: it " + c.refusal + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
  work.Leave();
}

// The decoder stops the same files itself, as it reads each scan, should one reach it (a file
// changed since its header was checked), within the same limits.
TEST_P(SlowJpegs, AreStoppedByTheDecoderItself) {
  const SlowCase& c = GetParam();
  if (c.refusal.empty()) return;
  const Bytes bytes = c.make();
  ASSERT_FALSE(bytes.empty());
  SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  std::string failure;
  const double start = ThreadCpuSeconds();
  SDL_Surface* surface = DecodeJpeg(file, &failure);
  const double seconds = ThreadCpuSeconds() - start;
  SDL_RWclose(file);
  // Not bounded here: the decoder has allocated and cleared the coefficients by then, which costs
  // as much as the scans on a loaded machine.
  std::printf("[ cpu      ] decoder alone: %.3f s\n", seconds);
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(failure, c.failure);
  SDL_FreeSurface(surface);
}

const std::string TooManyScans = "has more than 100 JPEG scans";
const std::string DecoderTooManyScans = "JPEG has more than 100 scans";
// 16 visits for each of the 3 x 512 x 512 blocks.
const std::string TooManyBlocks = "has JPEG scans visiting more than 12582912 blocks";
const std::string DecoderTooManyBlocks = "JPEG scans visit more than 12582912 blocks in all";

INSTANTIATE_TEST_SUITE_P(
    Files, SlowJpegs,
    ::testing::Values(
        SlowCase{"huffman end of band runs 4096 x 4096 1000 scans",
                 [] { return ManyScanJpeg(4096, false, false, 1000); }, TooManyBlocks,
                 DecoderTooManyBlocks},
        SlowCase{"arithmetic 4096 x 4096 1000 scans",
                 [] { return ManyScanJpeg(4096, true, false, 1000); }, TooManyBlocks,
                 DecoderTooManyBlocks},
        // 91 scans, each of every block of every component.
        SlowCase{"arithmetic dc scans of every block",
                 [] { return ManyScanJpeg(4096, true, true, 87); }, TooManyBlocks,
                 DecoderTooManyBlocks},
        // Block visits of no account: 100 scans of 32 x 32 blocks.
        SlowCase{"arithmetic 256 x 256 1000 scans",
                 [] { return ManyScanJpeg(256, true, false, 1000); }, TooManyScans,
                 DecoderTooManyScans},
        // More scans than encoders write: 40, visiting each block 14 times.
        SlowCase{"huffman 40 scans within the limits",
                 [] { return ManyScanJpeg(1024, false, false, 36); }, "", ""},
        // Below the least visits allowed, with nearly as many scans as allowed.
        SlowCase{"arithmetic 256 x 256 98 scans within the limits",
                 [] { return ManyScanJpeg(256, true, false, 94); }, "", ""}),
    CaseName());

}  // namespace
