// A temporary working folder with "patterns/" for the fuzz targets, removed at exit.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/recording.h"

inline std::filesystem::path& FuzzFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Makes a fresh folder the working directory and the program's folder (so the pattern reset
// stays in it); aborts when it cannot be made. A crash leaves the folder, with libFuzzer's
// artifact "./crash-..." inside it, and its path is printed at the start.
inline void EnterFuzzFolder() {
  char name[] = "/tmp/corvana-fuzz-XXXXXX";
  if (!mkdtemp(name)) abort();
  FuzzFolder() = name;
  std::filesystem::create_directory(FuzzFolder() / "patterns");
  std::filesystem::current_path(FuzzFolder());
  SetFakeProgramPath((FuzzFolder() / "corvana-lisk").string());
  std::fprintf(stderr, "working folder (crash artifacts land here): %s\n", name);
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(FuzzFolder(), ignored);
  });
}

// Writes bytes to a file of the working folder.
inline void WriteFuzzFile(const char* path, const unsigned char* data, size_t size) {
  FILE* file = std::fopen(path, "wb");
  if (!file) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
}
