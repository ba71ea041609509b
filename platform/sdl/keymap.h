// Internal to the SDL backend: SDL scancodes to the DirectInput scan-code numbering.
#pragma once
#include <SDL.h>

// The DirectInput code (1..255) of an SDL scancode, 0 when the key has none.
int DirectInputCodeForScancode(SDL_Scancode scancode);
