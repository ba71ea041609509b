// Keyboard state in the DirectInput scan-code numbering.
#pragma once

constexpr int KeyStateCount = 256;

constexpr int KeyEscape = 0x01;
constexpr int Key1 = 0x02;  // Key1 ... Key9 are 0x02 ... 0x0A
constexpr int Key0 = 0x0B;
constexpr int KeyReturn = 0x1C;
constexpr int KeyLeftControl = 0x1D;
constexpr int KeyLeftShift = 0x2A;
constexpr int KeySpace = 0x39;
constexpr int KeyF1 = 0x3B;
constexpr int KeyF2 = 0x3C;
constexpr int KeyF3 = 0x3D;
constexpr int KeyF5 = 0x3F;
constexpr int KeyF6 = 0x40;
constexpr int KeyF7 = 0x41;
constexpr int KeyF8 = 0x42;
constexpr int KeyF12 = 0x58;
constexpr int KeyRightControl = 0x9D;
constexpr int KeyRightShift = 0x36;
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;

// Fills states[0..255] with 1 for each key that is down now, 0 for each key that is up.
void ReadKeyStates(unsigned char* states);
