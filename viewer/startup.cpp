// Start-up, frame loop and shut-down; owner of the display geometry, fonts and options.
#include "viewer/startup.h"

// Written once by InitializeViewer.
double ScreenWidth = 0.0;
int ScreenHeight = 0;
double DisplayScale = 1.0;
double DisplayOffsetY = 0.0;
int HeaderFont = -1;
int TextFont = -1;
int PanelFont = -1;
int PanelTitleFont = -1;

// Start values from InitializeViewer; toggled by the number keys.
unsigned char DrawHeaderOption = 0;
unsigned char BlindOption = 0;
unsigned char BombOption = 0;
unsigned char HandclapOption = 0;
unsigned char DeleteObjectOption = 0;
unsigned char DrawFpsOption = 0;
unsigned char EdgeFlashEnabled = 0;
unsigned char LineGraphEnabled = 0;
unsigned char ComboPopupEnabled = 0;

// TODO(start-up issue)
int InitializeViewer() { return -1; }
int RunViewer() { return InitializeViewer() == 0 ? 0 : -1; }
