// The settings of "./config.ini": read by the viewer's ReadConfigFile, used by the readers, the
// clock and start-up.
#pragma once

struct ViewerConfigValues {
  double resolution = 360.0;  // screen height in pixels
  int colormode = 32;         // colour bits
  double aspect = 16.0;       // 4.0: 4:3, 10.0: 16:10, else 16:9
  unsigned char windowed = 1;
  unsigned char loadgraphicforselect = 1;
  unsigned char loadpreviewforselect = 1;
  unsigned char loadpreviewatonce = 0;
  unsigned char background = 0;
  unsigned char outputlog = 1;
};

// Written only by ReadConfigFile (start-up and the full reload key); reset by ResetSettings.
extern ViewerConfigValues ViewerConfig;
// Tempo multiplier of the clock and tempo times; every read sets it to 1.0.
extern double SpeedMul;

// Every setting back to its default (the values without a "./config.ini").
void ResetSettings();
