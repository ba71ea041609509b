// Placeholder until the folder listing lands.
#include "platform/files.h"
#include <unistd.h>

std::vector<std::string> ListFolder(const std::string&) { return {}; }
int SetCurrentFolder(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : -1; }
