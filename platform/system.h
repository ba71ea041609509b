// Life cycle of the platform: settings made before initialisation, the message pump, the log.
#pragma once
#include <string>

// Settings read by InitializePlatform; calls after it change nothing.
void SetLogOutput(int on);                  // non-zero: write "log.txt" in the working directory
void SetRunInBackground(int on);            // non-zero: keep running while the window is inactive
int ChangeWindowMode(int windowed);         // non-zero a window, 0 full screen (desktop-sized, no mode change); returns 0
void SetWindowCaption(const std::string& caption);  // UTF-8
void SetScreenMode(int width, int height, int colorBits, int refreshRate);  // screen pixels; bits 8, 16, 32

// Opens the window and the audio device; 0 on success, -1 on failure (the reason goes to stderr).
int InitializePlatform();
// Handles pending window events once per frame; 0 to go on, non-zero once the window was closed.
// While the window is inactive and background running is off, waits for it to come back.
int ProcessMessages();
// Closes the window and releases every graph, font, sound and movie handle.
void ShutdownPlatform();

// Appends one line to the log while the log is on; does nothing otherwise.
void WriteLog(const std::string& line);
