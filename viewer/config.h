// The viewer's settings from "./config.ini".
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

// Written only by ReadConfigFile (start-up and the full reload key).
extern ViewerConfigValues ViewerConfig;
// Tempo multiplier of the clock and tempo times; every read sets it to 1.0.
extern double SpeedMul;

// Resets every value to its default, then reads "./config.ini" of the working directory.
void ReadConfigFile();
