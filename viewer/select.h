// The select screen, the list rebuild and the loading screen.
#pragma once

// Highlighted entry of PatternFileNames; 0 at start-up and after every rebuild.
extern int SelectedIndex;

// The select block of HandleKeyInput (ESC, RETURN, F5, UP, DOWN), run while ScreenState is 2.
void HandleSelectKeys();
// Drawing of ScreenListRebuild, ScreenSelect and ScreenLoading.
void DrawListRebuildScreen();
void DrawSelectScreen();
void DrawLoadingScreen();
