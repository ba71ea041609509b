// gen_demo_movie <out.ogv> <bpm> <beats> <width> <height> <fps>: writes the background movie of
// the "Prism Engine" demo chart as Ogg Theora (no sound): a neon floor scrolling one grid line per
// beat, a turning crystal pulsing on every beat, a flash on every fourth beat. The last frame leads seamlessly into the first, so the movie loops in time with
// the music when the viewer restarts it. Bit-exact output: the same arguments give the same file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/gen_raster.h"
#include "tools/movie_writer.h"

namespace {

struct MovieScene {
  int width, height;
  float horizon;
  Canvas backdrop;  // sky, sun and the floor's converging lines, painted once
};

MovieScene MakeScene(int width, int height) {
  MovieScene scene{width, height, height * 0.6f, Canvas(width, height)};
  Canvas& c = scene.backdrop;
  float h = scene.horizon;
  FillAll(c, [&](float, float y) {
    if (y >= h) return Hex(0x0A0414);
    return Mix(Hex(0x07031A), Hex(0x6A1763), std::pow(y / h, 1.6f));
  });
  float sx = width / 2.0f, sy = h - height * 0.16f, r = height * 0.24f;
  AddGlow(c, sx, sy, r * 1.1f, Hex(0xFF3F9A, 0.35f));
  FillShape(c, sx - r, sy - r, sx + r, h,
            [&](float x, float y) {
              float d = CircleSdf(x, y, sx, sy, r);
              float band = height * 0.032f;
              float stripe = y > sy ? std::fabs(std::fmod(y - sy, band) - band / 2) - (y - sy) / (r / 4) : 1;
              return std::max(d, std::max(-stripe, y - h));
            },
            [&](float, float y) { return Mix(Hex(0xFFE45A), Hex(0xFF2F8F), (y - (sy - r)) / (h - (sy - r))); });
  for (int k = -16; k <= 16; ++k) {
    DrawSegment(c, width / 2.0f + k * width * 0.008f, h, width / 2.0f + k * width * 0.09f, height + 10.0f,
                1.0f, Hex(0xFF3FB4, 0.7f));
  }
  Rng rng(31);
  for (int i = 0; i < 160; ++i) {
    float x = rng.Range(0, width), y = rng.Range(0, h * 0.7f);
    FillCircle(c, x, y, rng.Range(0.5f, 1.4f), Rgba{1, 0.9f, 1, rng.Range(0.3f, 0.9f)});
  }
  return scene;
}

// Paints the frame at a musical position (beats since the movie's start) for a movie `beats` long.
Canvas PaintFrame(const MovieScene& scene, double beat, int beats) {
  Canvas c = scene.backdrop;
  int w = scene.width, h = scene.height;
  float horizon = scene.horizon;
  double phase = beat - std::floor(beat);
  float pulse = static_cast<float>(std::exp(-phase * 5));
  bool barStart = static_cast<int>(std::floor(beat)) % 4 == 0;
  float flash = barStart ? pulse : 0.35f * pulse;
  Rgba grid = Hex(0xFF3FB4);
  // Receding floor lines, one line spacing per beat.
  for (int k = 0; k < 14; ++k) {
    double z = k + 1 - phase;  // depth of the line, 1 nearest
    if (z <= 0.05) continue;
    float y = horizon + static_cast<float>((h - horizon) * 0.9 / z);
    if (y > h + 4) continue;
    float near = Clamp01(static_cast<float>(1.2 / z));
    FillRect(c, 0, y - 0.6f - near, static_cast<float>(w), y + 0.6f + near,
             WithAlpha(Lighten(grid, 0.3f * flash), 0.25f + 0.6f * near));
  }
  AddGlow(c, w / 2.0f, horizon, h * 0.08f, Hex(0xFF6FD0, 0.3f + 0.4f * flash));
  // The crystal: a sixth of a turn over the whole movie (it looks the same after it), a beat pulse
  // in its size.
  float cx = w / 2.0f, cy = h * 0.3f;
  float scale = h / 1080.0f * 1.3f * (1 + 0.08f * pulse);
  float turn = static_cast<float>(2 * Pi / 6 * beat / beats);
  float topY = cy - 210 * scale, bottomY = cy + 200 * scale;
  float rx[6], ry[6], depth[6];
  for (int i = 0; i < 6; ++i) {
    float a = turn + i * 2 * Pi / 6;
    rx[i] = cx + 150 * scale * std::cos(a);
    ry[i] = cy + 38 * scale * std::sin(a);
    depth[i] = std::sin(a);
  }
  AddGlow(c, cx, cy, 120 * scale, Hex(0x3FD8FF, 0.2f + 0.3f * pulse));
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    bool front = depth[i] > -0.2f;
    float width = front ? 2.2f * scale * 2 : 1.1f * scale * 2;
    Rgba upper = front ? Lighten(Hex(0x8FEFFF), 0.4f * pulse) : Hex(0x5FB8FF, 0.35f);
    Rgba lower = front ? Lighten(Hex(0xFF9AE8), 0.4f * pulse) : Hex(0xFF5FCF, 0.35f);
    DrawSegment(c, rx[i], ry[i], rx[j], ry[j], depth[i] > -0.2f && depth[j] > -0.2f ? width : 1.1f, upper);
    DrawSegment(c, cx, topY, rx[i], ry[i], width, upper);
    DrawSegment(c, cx, bottomY, rx[i], ry[i], width, lower);
  }
  AddGlow(c, cx, topY, 16 * scale + 10 * pulse, Rgba{1, 1, 1, 0.9f});
  if (flash > 0.05f) FillAll(c, [&](float, float) { return Rgba{1, 0.8f, 0.95f, 0.12f * flash}; });
  return c;
}

// BT.601 studio-range YUV 4:2:0 from the canvas (taken as opaque).
void ToYuv(const Canvas& c, AVFrame* frame) {
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const float* p = c.At(x, y);
      frame->data[0][y * frame->linesize[0] + x] =
          static_cast<uint8_t>(std::lround(16 + 65.481f * p[0] + 128.553f * p[1] + 24.966f * p[2]));
    }
  }
  for (int y = 0; y < c.height / 2; ++y) {
    for (int x = 0; x < c.width / 2; ++x) {
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        const float* p = c.At(2 * x + k % 2, 2 * y + k / 2);
        r += p[0] / 4;
        g += p[1] / 4;
        b += p[2] / 4;
      }
      frame->data[1][y * frame->linesize[1] + x] =
          static_cast<uint8_t>(std::lround(128 - 37.797f * r - 74.203f * g + 112.0f * b));
      frame->data[2][y * frame->linesize[2] + x] =
          static_cast<uint8_t>(std::lround(128 + 112.0f * r - 93.786f * g - 18.214f * b));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: gen_demo_movie <out.ogv> <bpm> <beats> <width> <height> <fps>\n");
    return 2;
  }
  const char* path = argv[1];
  double bpm = std::atof(argv[2]);
  int beats = std::atoi(argv[3]);
  int width = std::atoi(argv[4]), height = std::atoi(argv[5]), fps = std::atoi(argv[6]);
  if (bpm <= 0 || beats < 1 || width < 16 || height < 16 || width % 2 || height % 2 || fps < 1) {
    std::fprintf(stderr, "gen_demo_movie: bad arguments\n");
    return 2;
  }
  int frames = static_cast<int>(std::lround(beats * 60.0 / bpm * fps));
  MovieEncoding encoding;
  encoding.fps = fps;
  encoding.container = "ogg";
  encoding.theoraQuality = 5;
  encoding.bitExact = true;
  MovieScene scene = MakeScene(width, height);
  std::string error = WriteMovie(path, frames, width, height, encoding, [&](AVFrame* frame, int i) {
    ToYuv(PaintFrame(scene, static_cast<double>(i) * beats / frames, beats), frame);
  });
  if (!error.empty()) {
    std::fprintf(stderr, "gen_demo_movie: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
