// The pieces of the viewer screen, drawn by DrawScreenFrame while ScreenState is ScreenViewer.
#pragma once

// The whole viewer screen, back to front: music start, background or movie, lane base, header,
// FPS read-out, sweep lines, notes (whatever BlindOption says), hit effects, combo pop-up, edge
// warnings, notice bar.
void DrawViewerScreen();
// Header picture, header lines, measure numbers and status line (while DrawHeaderOption is on).
void DrawHeaderTexts();
// "FPS:%0.0f" at (1800, 0); refreshes FpsValue once a second while it is drawn.
void DrawFpsReadout();
// Both sweep lines and, while LineGraphEnabled, their trails.
void DrawSweepLines();
// Draws (while BombOption is on) and advances the flashes, running holds, repeat bars and drags,
// counting their running steps into ComboCount.
void DrawHitEffects();
// The combo caption and digits centred on ComboPopupX while ComboPopupTimer runs; counts it down.
void DrawComboPopup();
// The pulsing warnings at the upper-left and lower-right edges; ends with no blending.
// Nothing is drawn when measureScale is 0 or below, or above 360 (a beat under one tick).
void DrawEdgeWarnings();
