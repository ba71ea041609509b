// Movie files for the movie tests, written once per test program into a temporary folder by our
// own generator: 3 s at 25 frames per second (75 frames of 40 ms), 160 x 96, a key frame every
// second, each frame showing its index as a bar code; and files that are broken in various ways.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/movie_writer.h"

constexpr int FixtureWidth = 160;
constexpr int FixtureHeight = 96;
constexpr int FixtureFrames = 75;
constexpr int FixtureFrameMs = 40;
constexpr int FixtureDurationMs = 3000;

struct MovieFixtures {
  std::string folder;
  std::string ogv;            // Ogg Theora
  std::string mp4;            // MPEG-4 part 2 in MP4, index at the end
  std::string mp4IndexFirst;  // the same with the index before the data
  std::string notMedia;       // text named like a movie
  std::string empty;
  std::string noise;          // bytes from a fixed pseudo-random sequence
  std::string missing;        // never written
  std::string truncatedOgv;   // the first 40 % of ogv
  std::string truncatedMp4;   // the first 40 % of mp4IndexFirst: its index names missing data
  std::string headOfMp4;      // the first 40 % of mp4: no index at all
  std::string damagedOgv;     // ogv with its middle third overwritten by noise
};

namespace movie_fixtures_detail {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Noise(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

inline MovieFixtures MakeFixtures() {
  MovieFixtures f;
  f.folder = test_support::MakeTempFolder("movie_tests");
  if (f.folder.empty()) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return f;
  }
  auto path = [&f](const char* name) { return f.folder + "/" + name; };
  f.ogv = path("movie.ogv");
  f.mp4 = path("movie.mp4");
  f.mp4IndexFirst = path("index_first.mp4");
  for (auto [file, indexFirst] : {std::pair{f.ogv, false}, {f.mp4, false}, {f.mp4IndexFirst, true}}) {
    std::string error = WriteGeneratedMovie(file, FixtureDurationMs / 1000.0, FixtureWidth,
                                            FixtureHeight, 1000 / FixtureFrameMs, indexFirst);
    EXPECT_EQ(error, "") << file;
  }
  f.notMedia = path("not_media.ogv");
  WriteAll(f.notMedia, "#TITLE:this is a text file, not a movie;\nline two\n");
  f.empty = path("empty.mp4");
  WriteAll(f.empty, "");
  f.noise = path("noise.mp4");
  WriteAll(f.noise, Noise(64 * 1024, 7));
  f.missing = path("missing.ogv");
  std::string ogv = ReadAll(f.ogv);
  std::string mp4 = ReadAll(f.mp4);
  std::string mp4IndexFirst = ReadAll(f.mp4IndexFirst);
  f.truncatedOgv = path("truncated.ogv");
  WriteAll(f.truncatedOgv, ogv.substr(0, ogv.size() * 2 / 5));
  f.truncatedMp4 = path("truncated.mp4");
  WriteAll(f.truncatedMp4, mp4IndexFirst.substr(0, mp4IndexFirst.size() * 2 / 5));
  f.headOfMp4 = path("head.mp4");
  WriteAll(f.headOfMp4, mp4.substr(0, mp4.size() * 2 / 5));
  f.damagedOgv = path("damaged.ogv");
  std::string damaged = ogv;
  damaged.replace(damaged.size() / 3, damaged.size() / 3, Noise(damaged.size() / 3, 11));
  WriteAll(f.damagedOgv, damaged);
  return f;
}

}  // namespace movie_fixtures_detail

// The fixtures, made on first use and removed when the program ends.
inline const MovieFixtures& Fixtures() {
  struct Holder {
    MovieFixtures files = movie_fixtures_detail::MakeFixtures();
    ~Holder() { test_support::RemoveTempFolder(files.folder); }
  };
  static Holder holder;
  return holder.files;
}
