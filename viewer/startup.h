// Start-up, the frame loop and the values start-up fixes for the whole run.
#pragma once

constexpr const char* WindowCaption = "Corvana Lisk 0.2.0001";

// Display geometry; written once by InitializeViewer.
extern double ScreenWidth;     // screen width in pixels before truncation
extern int ScreenHeight;       // screen height in pixels as set at start-up (screenshots)
extern double DisplayScale;    // screen pixels per design unit
extern double DisplayOffsetY;  // letter-box offset in screen pixels

// Font handles; created once by InitializeViewer.
extern int HeaderFont;
extern int TextFont;
extern int PanelFont;
extern int PanelTitleFont;

// Options (1 on); start values from ResetOptions (start-up), toggled by the number keys.
extern unsigned char DrawHeaderOption;
extern unsigned char BlindOption;
extern unsigned char BombOption;
extern unsigned char HandclapOption;
extern unsigned char DeleteObjectOption;
extern unsigned char DrawFpsOption;
// Set to 1 by InitializeViewer; nothing changes them.
extern unsigned char EdgeFlashEnabled;
extern unsigned char LineGraphEnabled;
extern unsigned char ComboPopupEnabled;

// The options at their start values: all on but BlindOption and DrawFpsOption.
void ResetOptions();
// Start-up sequence; 0 when complete, -1 when the platform cannot be initialised.
int InitializeViewer();
// The program: start-up, frame loop, shut-down. 0 after ESC or a closed window, -1 on a failed start.
int RunViewer();
