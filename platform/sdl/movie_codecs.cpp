// Loading FFmpeg's movie libraries with dlopen on the first movie opened.
#include "platform/sdl/movie_codecs.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/system.h"

// Written by LoadMovieCodecs under LoadLock; cleared by SetMovieLibraryFileForTest.
MovieCodecTable MovieCodecs;

namespace {

// The sonames of the major versions the headers were compiled against.
const char* const Sonames[MovieLibraryCount] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};

enum class LoadState { NotTried, Loaded, Failed };

// Guards the load state, the files and MovieCodecs while they are written.
std::mutex LoadLock;
// Set by the first LoadMovieCodecs; put back to NotTried by SetMovieLibraryFileForTest.
LoadState State = LoadState::NotTried;
// Files loaded in place of the sonames; written by SetMovieLibraryFileForTest only.
std::string Files[MovieLibraryCount];

// The file dlopen is given for a library.
const char* FileOf(int library) {
  return Files[library].empty() ? Sonames[library] : Files[library].c_str();
}

template <typename Function>
bool TakeFunction(void* library, const char* name, Function* slot) {
  void* address = dlsym(library, name);
  *slot = reinterpret_cast<Function>(address);
  return address != nullptr;
}

// Loads every library and function; on failure the log line says what is missing.
bool LoadAll() {
  void* libraries[MovieLibraryCount] = {};
  for (int i = 0; i < MovieLibraryCount; ++i) {
    // The handles stay open for the life of the process.
    libraries[i] = dlopen(FileOf(i), RTLD_NOW | RTLD_LOCAL);
    if (!libraries[i]) {
      const char* error = dlerror();
      WriteLog(std::string("Movies not played: cannot load ") + FileOf(i) + " (" +
               (error ? error : "unknown error") + ")");
      return false;
    }
  }
#define MOVIE_CODEC_TAKE(library, name)                                               \
  if (!TakeFunction(libraries[library], #name, &MovieCodecs.name)) {                  \
    WriteLog(std::string("Movies not played: ") + FileOf(library) + " has no " #name); \
    return false;                                                                      \
  }
  MOVIE_CODEC_FUNCTIONS(MOVIE_CODEC_TAKE)
#undef MOVIE_CODEC_TAKE
  return true;
}

}  // namespace

bool LoadMovieCodecs() {
  std::lock_guard<std::mutex> lock(LoadLock);
  if (State == LoadState::NotTried) {
    bool loaded = LoadAll();
    if (!loaded) MovieCodecs = MovieCodecTable{};
    State = loaded ? LoadState::Loaded : LoadState::Failed;
  }
  return State == LoadState::Loaded;
}

void SetMovieLibraryFileForTest(MovieLibrary library, const std::string& file) {
  std::lock_guard<std::mutex> lock(LoadLock);
  Files[library] = file;
  State = LoadState::NotTried;
  MovieCodecs = MovieCodecTable{};
}
