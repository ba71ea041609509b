// A temporary working folder with "patterns/" for the fuzz targets, removed at exit.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/recording.h"
#include "tests/support/temp_folder.h"

inline std::filesystem::path& FuzzFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Makes a fresh folder the working directory; aborts when it cannot be made. A crash leaves the
// folder, with libFuzzer's artifact "./crash-..." inside it, and its path is printed at the start.
inline void EnterFuzzWorkFolder() {
  std::string folder = test_support::MakeTempFolder("corvana-fuzz");
  if (folder.empty()) abort();
  FuzzFolder() = folder;
  std::filesystem::current_path(FuzzFolder());
  std::fprintf(stderr, "working folder (crash artifacts land here): %s\n", folder.c_str());
  atexit([] { test_support::RemoveTempFolder(FuzzFolder().string()); });
}

// The same with "patterns/" in it, as the program's folder (so the pattern reset stays in it).
inline void EnterFuzzFolder() {
  EnterFuzzWorkFolder();
  std::filesystem::create_directory(FuzzFolder() / "patterns");
  SetFakeProgramPath((FuzzFolder() / "corvana-lisk").string());
}

// Writes bytes to a file of the working folder.
inline void WriteFuzzFile(const char* path, const unsigned char* data, size_t size) {
  FILE* file = std::fopen(path, "wb");
  if (!file) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
}
