// The working folder of the recording-backend benchmarks.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/recording.h"
#include "tests/support/temp_folder.h"

// A working folder with "patterns/" and "_graphic/", entered once and removed at exit; the fake
// program file lies in it, so the pattern reset keeps it as the working directory.
inline const std::filesystem::path& BenchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path = test_support::MakeTempFolder("corvana-bench");
    if (path.empty()) abort();
    std::filesystem::create_directory(path / "patterns");
    std::filesystem::create_directory(path / "_graphic");
    std::filesystem::current_path(path);
    SetFakeProgramPath((path / "corvana-lisk").string());
    // Registered while the static below is being built, so it runs after that static is gone:
    // it keeps a copy of the name that is never destroyed.
    static const std::string* const removeAtExit = new std::string(path.string());
    atexit([] { test_support::RemoveTempFolder(*removeAtExit); });
    return path;
  }();
  return folder;
}

// Writes text to path under the working folder.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(BenchFolder() / path, std::ios::binary) << text;
}
