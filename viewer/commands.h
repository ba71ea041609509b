// Commands of the viewer keys that do more than change a value: screenshot and the two reloads.
#pragma once
#include <string>

// The screenshot's file name without "./" and its notice text: the title with \ / : * ? " < > |
// and control characters replaced by "_", then "_%03d.jpg" with measure. The title is cut at a
// UTF-8 character boundary so that both "./" + name and the notice hold at most 255 bytes.
std::string ScreenshotFileName(const std::string& title, int measure);
// Saves the front buffer (the last presented frame) as "./" + ScreenshotFileName(PlayHeader.title,
// SelectedMeasure), whole screen, JPEG quality 80, and posts its notice; the result is not tested.
void TakeScreenshot();
// Wait text, ReadConfigFile, LoadPattern(CurrentPatternFile), notice. Ends a running play.
void RunFullReload();
// Wait text, ReloadPatternWithoutMedia(CurrentPatternFile), notice. Ends a running play.
void RunReloadWithoutMedia();
