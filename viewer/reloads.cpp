// Left Ctrl (+ left Shift) + F12: reading the configuration and the pattern again.
#include <string>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "viewer/commands.h"
#include "viewer/config.h"
#include "viewer/draw.h"
#include "viewer/notice.h"
#include "viewer/select.h"

// Shows the wait text, rereads the configuration, then reloads the pattern named by
// CurrentPatternFile. The notice is posted after both calls return.
void RunFullReload() {
  ShowWaitText("Config File Reloading. And CklFile Reloading. Please Wait.");
  ReadConfigFile();
  LoadPattern(CurrentPatternFile);
  PostNotice("Reload Successful. (Config, Ckl)");
}

// Reloads only the pattern named by CurrentPatternFile, through ReloadPatternWithoutMedia. The
// configuration is left as it is.
void RunReloadWithoutMedia() {
  ShowWaitText("Reload Ckl File without Sound,Movie,Background. Please Wait.");
  ReloadPatternWithoutMedia(CurrentPatternFile);
  PostNotice("Reload Successful. (Ckl[Without Sound, Movie, Background)");
}
