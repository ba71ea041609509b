// A lost X display ends the program at once. Xlib's own handler calls exit(), whose static
// destructors would run while the sound worker, the movie workers and SDL's audio thread still
// use that state (an abort, or a process left spinning without a window).
#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/sdl/backend.h"
#include "platform/system.h"

namespace {

int OnDisplayLost(Display*) {
  static const char message[] = "corvana-lisk: the display connection was lost\n";
  ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
  (void)ignored;
  WriteLog("the display connection was lost");
  _exit(1);
}

}  // namespace

void WatchDisplayConnection() { XSetIOErrorHandler(OnDisplayLost); }
