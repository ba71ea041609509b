// Left Ctrl (+ left Shift) + F12: reading the configuration and the pattern again.
#include <string>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/commands.h"
#include "viewer/config.h"
#include "viewer/draw.h"
#include "viewer/notice.h"
#include "viewer/select.h"
#include "viewer/startup.h"

namespace {

// The reload holds the frame loop; this text stays until the frame's own drawing replaces it.
void ShowWaitText(const char* text) {
  ClearDrawScreen();
  DrawDesignText(0, 0, text, White, TextFont);
  PresentScreen();
}

}  // namespace

void RunFullReload() {
  ShowWaitText("Config File Reloading. And CklFile Reloading. Please Wait.");
  ReadConfigFile();
  LoadPattern(CurrentPatternFile);
  PostNotice("Reload Successful. (Config, Ckl)");
}

void RunReloadWithoutMedia() {
  ShowWaitText("Reload Ckl File without Sound,Movie,Background. Please Wait.");
  ReloadPatternWithoutMedia(CurrentPatternFile);
  PostNotice("Reload Successful. (Ckl[Without Sound, Movie, Background)");
}
