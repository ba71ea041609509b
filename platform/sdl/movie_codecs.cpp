// Loading FFmpeg's movie libraries with dlopen on the first movie opened.
#include "platform/sdl/movie_codecs.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/system.h"

// Written by LoadMovieCodecs under LoadLock; cleared by SetMovieLibraryFileForTest.
MovieCodecTable MovieCodecs;

namespace {

// Each library's soname and version function, with the version of the headers compiled against.
struct LibraryInfo {
  const char* soname;
  const char* versionFunction;
  unsigned built;
};
const LibraryInfo Libraries[MovieLibraryCount] = {
    {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "avutil_version", LIBAVUTIL_VERSION_INT},
    {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "avformat_version",
     LIBAVFORMAT_VERSION_INT},
    {"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "avcodec_version",
     LIBAVCODEC_VERSION_INT},
    {"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), "swscale_version",
     LIBSWSCALE_VERSION_INT},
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
  return Files[library].empty() ? Libraries[library].soname : Files[library].c_str();
}

template <typename Function>
bool TakeFunction(void* library, const char* name, Function* slot) {
  void* address = dlsym(library, name);
  *slot = reinterpret_cast<Function>(address);
  return address != nullptr;
}

void LogRefusal(const std::string& reason) { WriteLog("Movies not played: " + reason); }

std::string VersionText(unsigned version) {
  return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) +
         "." + std::to_string(AV_VERSION_MICRO(version));
}

// Whether a loaded library's version fits the headers: the same major, at least the same minor.
// On failure the log line says what is missing or which version was found.
bool VersionFits(void* library, int i) {
  unsigned (*version)() = nullptr;
  if (!TakeFunction(library, Libraries[i].versionFunction, &version)) {
    LogRefusal(std::string(FileOf(i)) + " has no " + Libraries[i].versionFunction);
    return false;
  }
  const unsigned found = version();
  const unsigned built = Libraries[i].built;
  if (AV_VERSION_MAJOR(found) == AV_VERSION_MAJOR(built) &&
      AV_VERSION_MINOR(found) >= AV_VERSION_MINOR(built))
    return true;
  const std::string major = std::to_string(AV_VERSION_MAJOR(built));
  LogRefusal(std::string(FileOf(i)) + " is version " + VersionText(found) + "; needs " + major + "." +
             std::to_string(AV_VERSION_MINOR(built)) + " or a later " + major + ".x");
  return false;
}

// Loads every library and function; on failure the log line says what is missing or which
// version does not fit.
bool LoadAll() {
  void* libraries[MovieLibraryCount] = {};
  for (int i = 0; i < MovieLibraryCount; ++i) {
    // The handles stay open for the life of the process.
    libraries[i] = dlopen(FileOf(i), RTLD_NOW | RTLD_LOCAL);
    if (!libraries[i]) {
      const char* error = dlerror();
      LogRefusal(std::string("cannot load ") + FileOf(i) + " (" + (error ? error : "unknown error") +
                 ")");
      return false;
    }
    if (!VersionFits(libraries[i], i)) return false;
  }
#define MOVIE_CODEC_TAKE(library, name)                              \
  if (!TakeFunction(libraries[library], #name, &MovieCodecs.name)) { \
    LogRefusal(std::string(FileOf(library)) + " has no " #name);     \
    return false;                                                    \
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
