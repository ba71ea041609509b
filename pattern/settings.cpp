// Owner of the configuration values.
#include "pattern/settings.h"

// Written only by ReadConfigFile; ResetSettings gives the defaults.
ViewerConfigValues ViewerConfig;
double SpeedMul = 1.0;

void ResetSettings() {
  ViewerConfig = ViewerConfigValues{};
  SpeedMul = 1.0;
}
