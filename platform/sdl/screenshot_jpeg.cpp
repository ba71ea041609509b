// Screenshots: a rectangle of the draw target written as a JPEG file through libjpeg.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/graphics_internal.h"

namespace {
struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's default handler ends the process; return to the writer instead.
void JumpOnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

// Writes width x height RGB pixels as a JPEG with 2 x 1 chroma subsampling; false on any error.
bool WriteJpeg(std::FILE* file, const std::vector<unsigned char>& rgb, int width, int height,
               int quality) {
  jpeg_compress_struct info;
  JpegErrorJump error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.comp_info[0].h_samp_factor = 2;
  info.comp_info[0].v_samp_factor = 1;
  for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}
}  // namespace

// Corners in either order, clipped to the draw target; an empty rectangle writes nothing (-1).
// Quality is clamped to 1..100. The file is written beside its final name and then renamed, so
// a failed write never leaves a broken file under that name.
int SaveScreenJpeg(int x1, int y1, int x2, int y2, const std::string& path, int quality) {
  SDL_Renderer* renderer = MainRenderer();
  if (!renderer || path.empty()) return -1;
  int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
  int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
  int64_t right = std::min<int64_t>(std::max(x1, x2), TargetWidth());
  int64_t bottom = std::min<int64_t>(std::max(y1, y2), TargetHeight());
  if (left >= right || top >= bottom) return -1;
  SDL_Rect area{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top)};
  std::vector<unsigned char> rgb(static_cast<size_t>(area.w) * area.h * 3);
  if (SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGB24, rgb.data(), area.w * 3) != 0)
    return -1;
  std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return -1;
  bool written = WriteJpeg(file, rgb, area.w, area.h, std::clamp(quality, 1, 100));
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return -1;
  }
  return 0;
}
