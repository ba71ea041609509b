// JPEG through libjpeg-turbo: grey, YCbCr and RGB are converted by the library straight into
// BGRA, which is ARGB8888 in memory; CMYK and YCCK come out as CMYK and are converted here. The
// progress monitor sees every scan before it is decoded and stops a file whose scans would cost
// more than jpeg_scan_limits.h allows.
//
// libjpeg reports errors by longjmp: DecodeJpegRows, between setjmp and the last libjpeg call,
// holds no object with a destructor, and what it shares with the callbacks lives in JpegRead.
#include "platform/sdl/jpeg_picture.h"

#include <climits>
#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/picture_size.h"

namespace {

constexpr size_t JpegReadBytes = 4096;

struct JpegRead {
  jpeg_error_mgr error;  // first: libjpeg's error manager is found through the common struct
  jpeg_source_mgr source;
  jpeg_progress_mgr progress;
  SDL_RWops* file = nullptr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 80] = {};
  JOCTET buffer[JpegReadBytes];
  int scan = 0;               // the last scan the monitor saw
  long long scanBlocks = 0;   // block visits of the scans seen so far
  long long maxScanBlocks = 0;  // set at the first scan
  SDL_Surface* surface = nullptr;  // owned until handed out
};

JpegRead* ReadOf(j_common_ptr cinfo) { return reinterpret_cast<JpegRead*>(cinfo->err); }

[[noreturn]] void Stop(JpegRead* read) { std::longjmp(read->jump, 1); }

[[noreturn]] void ExitOnError(j_common_ptr cinfo) {
  JpegRead* read = ReadOf(cinfo);
  (*cinfo->err->format_message)(cinfo, read->message);
  Stop(read);
}

// Warnings (corrupt data, a premature end) leave the picture as libjpeg decodes it.
void IgnoreMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// At the file's end, an end-of-image marker, as libjpeg's own readers do, so that a file cut short
// decodes with what it has.
boolean FillInput(j_decompress_ptr cinfo) {
  JpegRead* read = ReadOf(reinterpret_cast<j_common_ptr>(cinfo));
  size_t got = SDL_RWread(read->file, read->buffer, 1, JpegReadBytes);
  if (got == 0) {
    read->buffer[0] = 0xFF;
    read->buffer[1] = JPEG_EOI;
    got = 2;
  }
  read->source.next_input_byte = read->buffer;
  read->source.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInput(cinfo);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Called before every row of input of a scan, so before the first row of each new scan.
void WatchScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  JpegRead* read = ReadOf(common);
  if (cinfo->input_scan_number == read->scan) return;
  if (read->scan == 0) {
    long long blocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i)
      blocks += static_cast<long long>(cinfo->comp_info[i].width_in_blocks) *
                cinfo->comp_info[i].height_in_blocks;
    read->maxScanBlocks = JpegScanBlockLimit(blocks);
  }
  read->scan = cinfo->input_scan_number;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* component = cinfo->cur_comp_info[i];
    read->scanBlocks += static_cast<long long>(component->width_in_blocks) *
                        component->height_in_blocks;
  }
  if (read->scan > MaxJpegScans) {
    std::snprintf(read->message, sizeof read->message, "JPEG has more than %d scans",
                  MaxJpegScans);
    Stop(read);
  }
  if (read->scanBlocks > read->maxScanBlocks) {
    std::snprintf(read->message, sizeof read->message,
                  "JPEG scans visit more than %lld blocks in all", read->maxScanBlocks);
    Stop(read);
  }
}

// CMYK rows to ARGB8888 in place. Adobe's writers store the inks inverted (255 is no ink).
void CmykToArgb(SDL_Surface* surface, bool inverted) {
  for (int y = 0; y < surface->h; ++y) {
    auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      Uint8* p = row + 4 * x;
      unsigned c = p[0], m = p[1], yellow = p[2], k = p[3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        yellow = 255 - yellow;
        k = 255 - k;
      }
      const Uint32 argb = 0xFF000000u | (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 |
                          (yellow * k + 127) / 255;
      SDL_memcpy(p, &argb, 4);
    }
  }
}

// Everything from the start of the file to the last row; false with read->message set on failure.
bool DecodeJpegRows(j_decompress_ptr cinfo, JpegRead* read) {
  if (setjmp(read->jump)) return false;
  jpeg_create_decompress(cinfo);
  read->source.init_source = InitSource;
  read->source.fill_input_buffer = FillInput;
  read->source.skip_input_data = SkipInput;
  read->source.resync_to_restart = jpeg_resync_to_restart;
  read->source.term_source = TermSource;
  read->source.bytes_in_buffer = 0;
  read->source.next_input_byte = nullptr;
  cinfo->src = &read->source;
  read->progress.progress_monitor = WatchScans;
  cinfo->progress = &read->progress;
  jpeg_read_header(cinfo, TRUE);
  if (!PictureSizeRefusal(cinfo->image_width, cinfo->image_height, INT_MAX, INT_MAX).empty()) {
    std::snprintf(read->message, sizeof read->message, "picture larger than the largest allowed");
    return false;
  }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
#else
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 4) {
    std::snprintf(read->message, sizeof read->message, "JPEG of %d output components",
                  cinfo->output_components);
    return false;
  }
  read->surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(cinfo->output_width),
                                                 static_cast<int>(cinfo->output_height), 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
  if (!read->surface) {
    std::snprintf(read->message, sizeof read->message, "out of memory");
    return false;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = static_cast<JSAMPROW>(read->surface->pixels) +
                   static_cast<size_t>(cinfo->output_scanline) * read->surface->pitch;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  if (cmyk) CmykToArgb(read->surface, cinfo->saw_Adobe_marker);
  return true;
}

}  // namespace

SDL_Surface* DecodeJpeg(SDL_RWops* file, std::string* failure) {
  jpeg_decompress_struct cinfo;
  JpegRead read;
  read.file = file;
  cinfo.err = jpeg_std_error(&read.error);
  read.error.error_exit = ExitOnError;
  read.error.output_message = IgnoreMessage;
  const bool decoded = DecodeJpegRows(&cinfo, &read);
  // Whatever follows the last row (the end marker, trailing bytes) is never read.
  jpeg_destroy_decompress(&cinfo);
  if (decoded) return read.surface;
  SDL_FreeSurface(read.surface);
  *failure = read.message;
  return nullptr;
}
