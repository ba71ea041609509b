// gen_movie <out.ogv|out.mp4> <seconds> <width> <height>: writes a generated movie, 25 frames per
// second with a key frame every second and no sound: Ogg Theora for .ogv/.ogg, MPEG-4 otherwise.
#include <cstdio>
#include <cstdlib>

#include "tools/movie_writer.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: gen_movie <out.ogv> <seconds> <width> <height>\n");
    return 2;
  }
  std::string error = WriteGeneratedMovie(argv[1], std::atof(argv[2]), std::atoi(argv[3]),
                                          std::atoi(argv[4]));
  if (!error.empty()) {
    std::fprintf(stderr, "gen_movie: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
