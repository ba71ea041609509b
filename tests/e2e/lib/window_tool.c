// Window tool of the end-to-end tests (built by e2e_find_window in common.sh), on $DISPLAY:
//   ready <window> <seconds>   sends the window a _NET_WM_PING and waits for its owner's answer
//   close <window>             asks the window to close as a window manager does (WM_DELETE_WINDOW)
// Exit code 0 when done, 3 when the window is gone (or goes while waited for), 1 when no answer
// came in time or there is no display, 2 on bad arguments.
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

// Set by OnError when a request named a window that no longer exists; read after each XSync.
static int WindowGone = 0;

static int OnError(Display* display, XErrorEvent* error) {
  (void)display;
  if (error->error_code == BadWindow) WindowGone = 1;
  return 0;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// A WM_PROTOCOLS client message to `window` carrying `protocol`, as a window manager sends it.
static XEvent Protocol(Display* display, Window window, const char* protocol) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, protocol, False);
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = (long)window;
  return event;
}

// The owner answers a ping by sending it back to the root window; the window's destruction or
// unmapping shows on the root as well, so both are watched there.
static int Ready(Display* display, Window window, double seconds) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XEvent ping = Protocol(display, window, "_NET_WM_PING");
  XSendEvent(display, window, False, NoEventMask, &ping);
  XSync(display, False);
  if (WindowGone) return 3;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || WindowGone) return 3;
  if (attributes.map_state != IsViewable) return 3;
  const double deadline = Now() + seconds;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.window == root &&
          event.xclient.message_type == ping.xclient.message_type &&
          event.xclient.data.l[0] == ping.xclient.data.l[0] && (Window)event.xclient.data.l[2] == window)
        return 0;
      if (event.type == DestroyNotify && event.xdestroywindow.window == window) return 3;
      if (event.type == UnmapNotify && event.xunmap.window == window) return 3;
    }
    const double left = deadline - Now();
    if (left <= 0) return 1;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    struct timeval wait = {(time_t)left, (suseconds_t)((left - (time_t)left) * 1e6)};
    select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait);
  }
}

static int Close(Display* display, Window window) {
  XEvent request = Protocol(display, window, "WM_DELETE_WINDOW");
  request.xclient.data.l[2] = 0;
  XSendEvent(display, window, False, NoEventMask, &request);
  XSync(display, False);
  return WindowGone ? 3 : 0;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  XSetErrorHandler(OnError);
  const Window window = (Window)strtoul(argv[2], NULL, 0);
  int status = 2;
  if (strcmp(argv[1], "ready") == 0 && argc == 4) status = Ready(display, window, atof(argv[3]));
  if (strcmp(argv[1], "close") == 0 && argc == 3) status = Close(display, window);
  XCloseDisplay(display);
  return status;
}
