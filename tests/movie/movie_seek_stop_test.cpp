// A seek that lands between key frames reads and drops packets up to the next one; a seek asked for
// meanwhile ends that at once. libavformat is replaced by a library that holds one read until the
// test has asked for the stop, and counts the reads after it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sdl/movie_codecs.h"
#include "platform/sdl/movie_decoder.h"
#include "tests/movie/hostile_movies.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace hostile_movies;

// The library's counters, found by name.
struct PausingLibrary {
  volatile int* holdAt = nullptr;
  volatile int* released = nullptr;
  volatile int* reads = nullptr;
  volatile int* holding = nullptr;
};

TEST(MovieSeekStop, ACancelEndsTheDroppingOfPacketsAfterASeek) {
  test_support::TempFolder folder("seek_stop");
  // One key picture, then 80 s of pictures that are not: a seek into them drops every packet to
  // the end of the file.
  std::vector<AccessUnit> units = {{ParameterSets(4, 4) + IdrPicture(16), true}};
  for (int i = 1; i < 2000; ++i) units.push_back({SkippedPicture(i, 16), false});
  const std::string path = folder.path() + "/one_key.ts";
  ASSERT_EQ(MuxH264(path, "mpegts", 1, 64, 64, units), "");

  void* handle = dlopen(PAUSING_FORMAT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  PausingLibrary library{static_cast<volatile int*>(dlsym(handle, "pausing_format_hold_at")),
                         static_cast<volatile int*>(dlsym(handle, "pausing_format_released")),
                         static_cast<volatile int*>(dlsym(handle, "pausing_format_reads")),
                         static_cast<volatile int*>(dlsym(handle, "pausing_format_holding"))};
  ASSERT_TRUE(library.holdAt && library.released && library.reads && library.holding);
  SetMovieLibraryFileForTest(FormatLibrary, PAUSING_FORMAT_LIBRARY);
  {
    MovieDecoder decoder;
    MovieFrame frame;
    ASSERT_TRUE(decoder.Open(path, &frame));
    // The 50th read after the seek is among the dropped packets: 500 come before the end.
    *library.reads = 0;
    *library.released = 0;
    *library.holdAt = 50;
    bool found = true;
    std::thread seeking([&] { found = decoder.SeekTo(60000, &frame); });
    const auto start = std::chrono::steady_clock::now();
    while (!*library.holding && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(*library.holding) << "the seek never read 50 packets";
    decoder.StopRequest().cancel = true;
    const int readsBefore = *library.reads;
    *library.released = 1;
    seeking.join();
    EXPECT_FALSE(found);
    // The held read finishes; no other follows.
    EXPECT_EQ(*library.reads, readsBefore);
    *library.holdAt = 0;
  }
  SetMovieLibraryFileForTest(FormatLibrary, "");
}

}  // namespace
