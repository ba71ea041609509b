// Owner of the configuration values.
#include "viewer/config.h"

// Written only by ReadConfigFile.
ViewerConfigValues ViewerConfig;
double SpeedMul = 1.0;

// TODO(pattern issue): read "./config.ini".
void ReadConfigFile() {
  ViewerConfig = ViewerConfigValues{};
  SpeedMul = 1.0;
}
