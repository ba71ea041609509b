// Internal to the SDL backend: SDL scancodes to the DirectInput scan-code numbering.
#pragma once
#include <SDL.h>

// The DirectInput code (1..255) of an SDL scancode, 0 when the key has none.
int DirectInputCodeForScancode(SDL_Scancode scancode);

// Keys pressed since the last ReadKeyStates, so that a tap shorter than a frame is still seen
// down in one frame. NoteKeyPressed is called by the message pump for every key-down event.
void NoteKeyPressed(SDL_Scancode scancode);
// Moves the noted presses into states (1 = down) and forgets them.
void TakeNotedPresses(unsigned char* states);
