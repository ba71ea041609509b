// Folder listing by wild-card pattern, and the working directory.
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.h"

std::vector<std::string> ListFolder(const std::string& wildcard) {
  std::vector<std::string> names;
  size_t slash = wildcard.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0                ? std::string("/")
                                                   : wildcard.substr(0, slash);
  std::string pattern = slash == std::string::npos ? wildcard : wildcard.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
  }
  closedir(dir);
  // Case-insensitive name order, ties by bytes, so the list is alphabetical and stable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    // strcasecmp ties "A.png" with "a.png"; byte order then puts "A.png" first.
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

int SetCurrentFolder(const std::string& path) {
  // 0 on success, -1 for an empty path or a failed chdir.
  if (path.empty()) return -1;
  return chdir(path.c_str()) == 0 ? 0 : -1;
}
