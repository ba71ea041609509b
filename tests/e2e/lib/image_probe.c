// Image probe of the end-to-end tests (built by e2e_build_probe in common.sh):
//   size <image>                                   width and height of a JPEG or PNG
//   likeness <screen.jpg> <picture.png> x1 y1 x2 y2 from
//   mean <image> x1 y1 x2 y2                       mean R G B (0-255) over (x1, y1)-(x2, y2)
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <math.h>
#include <png.h>

typedef struct {
  int width, height, channels;
  unsigned char* pixels;
} Image;

static int ReadJpeg(const char* path, Image* image) {
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image->width = (int)info.output_width;
  image->height = (int)info.output_height;
  image->channels = 3;
  image->pixels = malloc((size_t)image->width * image->height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->pixels + (size_t)info.output_scanline * image->width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
  return 0;
}

static int ReadPng(const char* path, Image* image) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return -1;
  png.format = PNG_FORMAT_RGBA;
  image->width = (int)png.width;
  image->height = (int)png.height;
  image->channels = 4;
  image->pixels = malloc(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, NULL, image->pixels, 0, NULL) ? 0 : -1;
}

static int ReadImage(const char* path, Image* image) {
  size_t n = strlen(path);
  if (n > 4 && strcmp(path + n - 4, ".png") == 0) return ReadPng(path, image);
  return ReadJpeg(path, image);
}

int main(int argc, char** argv) {
  Image a, b;
  if (argc == 3 && strcmp(argv[1], "size") == 0) {
    if (ReadImage(argv[2], &a) != 0) return 1;
    printf("%d %d\n", a.width, a.height);
    return 0;
  }
  // likeness <screen.jpg> <picture.png> x1 y1 x2 y2 from: correlation (-1 to 1) between the
  // luminance of the screen and that of the picture stretched over (x1, y1)-(x2, y2), compared from
  // column "from" on; the picture's colour weighted by its alpha as it shows over a dark base.
  if (argc == 9 && strcmp(argv[1], "likeness") == 0) {
    if (ReadImage(argv[2], &a) != 0 || ReadImage(argv[3], &b) != 0) return 1;
    int x1 = atoi(argv[4]), y1 = atoi(argv[5]), x2 = atoi(argv[6]), y2 = atoi(argv[7]);
    int from = atoi(argv[8]);
    if (x2 <= x1 || y2 <= y1 || x2 > a.width || y2 > a.height || from < x1) return 1;
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = from; x < x2; ++x) {
        int px = (int)((x - x1 + 0.5) * b.width / (double)(x2 - x1));
        int py = (int)((y - y1 + 0.5) * b.height / (double)(y2 - y1));
        const unsigned char* p = b.pixels + ((size_t)py * b.width + px) * 4;
        const unsigned char* s = a.pixels + ((size_t)y * a.width + x) * 3;
        double la = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
        double lb = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
        n += 1;
        sa += la;
        sb += lb;
        saa += la * la;
        sbb += lb * lb;
        sab += la * lb;
      }
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (n == 0 || va <= 0 || vb <= 0) return 1;
    printf("%.4f\n", (sab - sa * sb / n) / sqrt(va * vb));
    return 0;
  }
  // mean <image> x1 y1 x2 y2: the mean colour of the pixels x1 <= x < x2, y1 <= y < y2.
  if (argc == 7 && strcmp(argv[1], "mean") == 0) {
    if (ReadImage(argv[2], &a) != 0) return 1;
    int x1 = atoi(argv[3]), y1 = atoi(argv[4]), x2 = atoi(argv[5]), y2 = atoi(argv[6]);
    if (x1 < 0 || y1 < 0 || x2 <= x1 || y2 <= y1 || x2 > a.width || y2 > a.height) return 1;
    double sum[3] = {0, 0, 0};
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += a.pixels[((size_t)y * a.width + x) * a.channels + c];
    double n = (double)(x2 - x1) * (y2 - y1);
    printf("%.0f %.0f %.0f\n", sum[0] / n, sum[1] / n, sum[2] / n);
    return 0;
  }
  return 2;
}
