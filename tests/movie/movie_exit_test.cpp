// A process whose movie worker is stuck inside one call into FFmpeg still ends when its main loop
// ends (ESC): the shut-down does not join the stuck worker, nothing waits on it at exit, and the
// exit status is 0; an open stuck the same way gives up at its limit. The process is this test
// program run again in a child mode, with libavcodec replaced by a library whose
// avcodec_send_packet never returns once armed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/movie.h"
#include "platform/sdl/movie_codecs.h"
#include "platform/sdl/movie_limits.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"
#include "tools/movie_writer.h"

namespace {

// Set for the child: the movie to play, and the pipe it reports on.
const char* const MovieVariable = "CORVANA_STUCK_MOVIE";
const char* const PipeVariable = "CORVANA_STUCK_PIPE";
// "open": the open sticks; else the play does.
const char* const StageVariable = "CORVANA_STUCK_AT";

// Codes the child ends with when it cannot get to the stuck state.
enum ChildFailure { NoLibrary = 10, NoPlatform, NoMovie, NeverStuck, OpenNotGivenUp };

// The child: plays the movie, arms the stuck library, waits until the worker is inside the stuck
// call, reports, and then ends as the program does after ESC.
TEST(MovieExitChild, EndsWhileAWorkerIsStuck) {
  const char* movie = std::getenv(MovieVariable);
  const char* pipe = std::getenv(PipeVariable);
  if (!movie || !pipe) GTEST_SKIP() << "run by MovieExit only";
  const int report = std::atoi(pipe);
  void* library = dlopen(STUCK_CODEC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  auto* armed = library ? static_cast<volatile int*>(dlsym(library, "stuck_codec_armed")) : nullptr;
  auto* stuck = library ? static_cast<volatile int*>(dlsym(library, "stuck_codec_stuck")) : nullptr;
  if (!armed || !stuck) std::_Exit(NoLibrary);
  SetMovieLibraryFileForTest(CodecLibrary, STUCK_CODEC_LIBRARY);
  SetLogOutput(1);
  ChangeWindowMode(1);
  SetScreenMode(64, 64, 32, 60);
  if (InitializePlatform() != 0) std::_Exit(NoPlatform);
  const char* stage = std::getenv(StageVariable);
  if (stage && std::string(stage) == "open") {
    *armed = 1;
    const auto opening = std::chrono::steady_clock::now();
    const int graph = OpenMovieGraph(movie);
    const auto waited = std::chrono::steady_clock::now() - opening;
    if (graph >= 0 || !*stuck || waited > std::chrono::milliseconds(MovieOpenLimitMs + 1000)) {
      std::_Exit(OpenNotGivenUp);
    }
    if (write(report, "o", 1) != 1) std::_Exit(OpenNotGivenUp);
    ShutdownPlatform();
    std::exit(0);
  }
  const int graph = OpenMovieGraph(movie);
  if (graph < 0) std::_Exit(NoMovie);
  *armed = 1;
  PlayMovie(graph);
  const auto start = std::chrono::steady_clock::now();
  while (!*stuck) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) std::_Exit(NeverStuck);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (write(report, "q", 1) != 1) std::_Exit(NeverStuck);
  // What the program does once its loop has seen ESC: shut down and return from main.
  ShutdownPlatform();
  std::exit(0);
}

struct ChildEnd {
  char reported = 0;  // what the child wrote before it began to end; 0 for nothing
  int status = 0;
  bool ended = false;
  double seconds = 0;  // from the report to the end
};

// Runs the child in `folder` with the movie stuck at `stage`.
ChildEnd RunChild(const std::string& folder, const std::string& movie, const char* stage) {
  ChildEnd end;
  int ends[2];
  if (pipe(ends) != 0) return end;
  const pid_t child = fork();
  if (child < 0) return end;
  if (child == 0) {
    close(ends[0]);
    if (chdir(folder.c_str()) != 0) std::_Exit(127);
    setenv(MovieVariable, movie.c_str(), 1);
    setenv(PipeVariable, std::to_string(ends[1]).c_str(), 1);
    setenv(StageVariable, stage, 1);
    execl("/proc/self/exe", "movie_tests", "--gtest_filter=MovieExitChild.*", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(ends[1]);
  // A child that never reports is given a minute.
  pollfd report{ends[0], POLLIN, 0};
  if (poll(&report, 1, 60000) != 1 || read(ends[0], &end.reported, 1) != 1) end.reported = 0;
  const auto quit = std::chrono::steady_clock::now();
  close(ends[0]);
  pid_t ended = 0;
  // The child is killed if it outlives the bound by far, so that a failure does not hang the run.
  while ((ended = waitpid(child, &end.status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - quit < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
  end.ended = ended == child;
  if (!end.ended) {
    kill(child, SIGKILL);
    waitpid(child, &end.status, 0);
  }
  return end;
}

TEST(MovieExit, EndsWithinTwoSecondsWithStatusZeroWhileADecodeIsStuck) {
  test_support::TempFolder folder("movie_exit");
  const std::string movie = folder.path() + "/movie.mp4";
  ASSERT_EQ(WriteGeneratedMovie(movie, 2, 160, 96), "");
  const ChildEnd end = RunChild(folder.path(), movie, "play");
  std::printf("stuck decode: the process ended %.3f s after its loop\n", end.seconds);
  ASSERT_EQ(end.reported, 'q') << "the child never got stuck; status " << end.status;
  EXPECT_TRUE(end.ended) << "still running " << end.seconds << " s after its loop ended";
  EXPECT_LT(end.seconds, 2.0);
  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

// The drawing thread waits for an open no longer than its limit, logs why the movie is not
// played, and the process still ends at once with the open stuck.
TEST(MovieExit, AStuckOpenGivesUpAtItsLimitAndDoesNotHoldTheExit) {
  test_support::TempFolder folder("movie_open");
  const std::string movie = folder.path() + "/movie.mp4";
  ASSERT_EQ(WriteGeneratedMovie(movie, 2, 160, 96), "");
  const ChildEnd end = RunChild(folder.path(), movie, "open");
  std::printf("stuck open: the process ended %.3f s after its loop\n", end.seconds);
  ASSERT_EQ(end.reported, 'o') << "the open was not given up in time; status " << end.status;
  EXPECT_TRUE(end.ended) << "still running " << end.seconds << " s after its loop ended";
  EXPECT_LT(end.seconds, 2.0);
  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  std::ifstream in(folder.path() + "/log.txt");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Movie \"" + movie + "\" not played: " + MovieOpenTooLong(MovieOpenLimitMs)), std::string::npos)
      << log;
}

}  // namespace
