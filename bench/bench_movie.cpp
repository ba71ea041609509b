// Movie seek time: the decoder alone (key frame before, then decoding forward to the frame), and
// through the worker until the frame is ready to draw. Generated 10 s movies, 25 frames per
// second, a key frame every second, in Ogg Theora and MPEG-4, at two sizes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/clock.h"
#include "platform/sdl/movie_stream.h"
#include "tools/movie_writer.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int MovieSeconds = 10;
constexpr int FrameMs = 40;

// Movies written on first use into a temporary folder, removed at exit.
struct BenchMovies {
  std::string folder;
  std::map<std::string, std::string> paths;
  ~BenchMovies() { test_support::RemoveTempFolder(folder); }
};

const std::string& MoviePath(bool theora, int height) {
  static BenchMovies movies;
  if (movies.folder.empty()) {
    movies.folder = test_support::MakeTempFolder("bench_movie");
    if (movies.folder.empty()) std::abort();
  }
  std::string name = std::to_string(height) + (theora ? ".ogv" : ".mp4");
  std::string& path = movies.paths[name];
  if (path.empty()) {
    path = movies.folder + "/" + name;
    std::string error = WriteGeneratedMovie(path, MovieSeconds, height * 16 / 9, height);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      std::abort();
    }
  }
  return path;
}

// Seek targets: spread over the movie by a fixed pseudo-random walk, or all on the frame just
// before a key frame (the most frames to decode forward).
long long Target(int i, bool worst) {
  if (worst) return (1 + i % (MovieSeconds - 1)) * 1000 - FrameMs;
  return (i * 7919LL) % (MovieSeconds * 1000);
}

void SetLabels(benchmark::State& state, bool theora, int height) {
  state.SetLabel(std::string(theora ? "theora " : "mpeg4 ") + std::to_string(height * 16 / 9) +
                 "x" + std::to_string(height));
}

void BM_DecoderSeek(benchmark::State& state, bool theora, bool worst) {
  int height = static_cast<int>(state.range(0));
  MovieDecoder decoder;
  MovieFrame frame;
  if (!decoder.Open(MoviePath(theora, height), &frame)) {
    state.SkipWithError("cannot open");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    if (!decoder.SeekTo(Target(i++, worst), &frame)) state.SkipWithError("seek failed");
    benchmark::DoNotOptimize(frame.planes[0].data());
  }
  SetLabels(state, theora, height);
}

// Seek through the worker, until the frame there is handed to the drawing thread.
void BM_StreamSeekUntilDrawable(benchmark::State& state, bool theora) {
  int height = static_cast<int>(state.range(0));
  auto decoder = std::make_unique<MovieDecoder>();
  auto first = std::make_unique<MovieFrame>();
  if (!decoder->Open(MoviePath(theora, height), first.get())) {
    state.SkipWithError("cannot open");
    return;
  }
  MovieStream stream(std::move(decoder), std::move(first), GetMilliseconds);
  int i = 0;
  for (auto _ : state) {
    long long target = Target(i++, false);
    stream.Seek(target);
    std::unique_ptr<MovieFrame> frame;
    while (!(frame = stream.TakeDueFrame()) || frame->ms > target || target - frame->ms >= FrameMs) {
      stream.ReturnFrame(std::move(frame));
      std::this_thread::yield();
    }
    stream.ReturnFrame(std::move(frame));
  }
  SetLabels(state, theora, height);
}

void BM_DecodeNext(benchmark::State& state, bool theora) {
  int height = static_cast<int>(state.range(0));
  MovieDecoder decoder;
  MovieFrame frame;
  if (!decoder.Open(MoviePath(theora, height), &frame)) {
    state.SkipWithError("cannot open");
    return;
  }
  for (auto _ : state) {
    if (!decoder.DecodeNext(&frame)) decoder.SeekTo(0, &frame);
    benchmark::DoNotOptimize(frame.planes[0].data());
  }
  SetLabels(state, theora, height);
}

BENCHMARK_CAPTURE(BM_DecoderSeek, theora_random, true, false)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecoderSeek, theora_before_key, true, true)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecoderSeek, mpeg4_random, false, false)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecoderSeek, mpeg4_before_key, false, true)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamSeekUntilDrawable, theora, true)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StreamSeekUntilDrawable, mpeg4, false)->Arg(360)->Arg(720)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodeNext, theora, true)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeNext, mpeg4, false)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
