// Temporary folders for tests and fuzz targets: made fresh under the system's temporary folder,
// removed afterwards with all they hold. Only a folder made here is ever removed.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Makes a fresh empty folder "<temporary folder>/<stem>-XXXXXX"; its path, "" when it cannot be made.
inline std::string MakeTempFolder(const std::string& stem) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (base / (stem + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : "";
}

// Removes a folder made by MakeTempFolder with all it holds; "" does nothing, errors are ignored.
inline void RemoveTempFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// A folder made at construction and removed at destruction. Aborts when the folder cannot be made,
// so that path() never names anything else.
class TempFolder {
 public:
  explicit TempFolder(const std::string& stem) : path_(MakeTempFolder(stem)) {
    if (path_.empty()) abort();
  }
  ~TempFolder() { RemoveTempFolder(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A fresh temporary folder as the working directory. Enter makes it and moves into it (false,
// changing nothing, when it cannot be made); Leave, also run at destruction, moves back to where
// Enter was called and removes the folder. path() is "" while no folder is entered.
class TempWorkFolder {
 public:
  TempWorkFolder() = default;
  ~TempWorkFolder() { Leave(); }
  TempWorkFolder(const TempWorkFolder&) = delete;
  TempWorkFolder& operator=(const TempWorkFolder&) = delete;

  bool Enter(const std::string& stem) {
    Leave();
    std::string folder = MakeTempFolder(stem);
    if (folder.empty()) return false;
    previous_ = std::filesystem::current_path();
    path_ = folder;
    std::filesystem::current_path(folder);
    return true;
  }

  void Leave() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    RemoveTempFolder(path_);
    path_.clear();
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

}  // namespace test_support
