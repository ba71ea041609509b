// The select screen, the list rebuild and the loading screen.
#pragma once

#include <string>

// Highlighted entry of PatternFileNames; 0 at start-up and after every rebuild.
extern int SelectedIndex;
// File name of the pattern loaded for play; set by the select screen's loading step, "" at start-up.
extern std::string CurrentPatternFile;

// SelectedIndex 0, CurrentPatternFile "".
void ResetSelection();
// SelectedIndex as a table index; a value outside the table is never used to index it.
int SelectedEntry();

// The select block of HandleKeyInput (ESC, RETURN, F5, UP, DOWN), run while ScreenState is 2.
void HandleSelectKeys();
// Drawing of ScreenListRebuild, ScreenSelect and ScreenLoading.
void DrawListRebuildScreen();
void DrawSelectScreen();
void DrawLoadingScreen();
