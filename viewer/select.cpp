// Select screen; owner of the selection.
#include "viewer/select.h"

// Written by the select keys and the list rebuild; 0 at start-up.
int SelectedIndex = 0;

// TODO(viewer issue)
void HandleSelectKeys() {}
void DrawListRebuildScreen() {}
void DrawSelectScreen() {}
void DrawLoadingScreen() {}
