// Reading "./config.ini" into the settings of pattern/settings.h.
#pragma once

#include "pattern/settings.h"

// Resets every value to its default, then reads "./config.ini" of the working directory.
void ReadConfigFile();
