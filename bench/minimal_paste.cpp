// The dictation paste's baseline: the least a program must do to type a text into the focused window as the
// product does. It reads texts from standard input, one a line; for each it takes the CLIPBOARD with the text,
// waits as long as the product lets the target see the new clipboard, presses Control, V, holds V as long as
// the product, releases both through XTest, and prints "pasted". It serves the CLIPBOARD to whoever asks
// (TARGETS, UTF8_STRING, STRING) all along, so the target reads the text from here. Plain Xlib and XTest,
// nothing of the product's.
//   bench-minimal-paste          (DISPLAY names the display)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The product's settle before the keys and its hold of V, so that both sides wait alike.
constexpr auto kSettle = std::chrono::milliseconds(35);
constexpr auto kHold = std::chrono::milliseconds(10);

struct Clipboard {
  Display* display;
  Window owner;
  Atom clipboard, targets, utf8;
  std::string text;

  void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property == None ? request.target : request.property;
    if (request.target == targets) {
      const Atom offered[] = {targets, utf8, XA_STRING};
      XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
      XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    } else {
      reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }

  // Answers every request that has arrived.
  void serve() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
    }
  }

  // Serves requests for `wait`, and stdin's readiness too when `until_input` (returning as soon as a line
  // may be read).
  void serve_for(std::chrono::milliseconds wait, bool until_input = false) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      serve();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (!until_input && left.count() <= 0) return;
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
      const int ready = poll(fds, until_input ? 2 : 1, until_input ? -1 : static_cast<int>(left.count()));
      if (until_input && ready > 0 && fds[1].revents != 0) return;
    }
  }
};

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (display == nullptr || !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "bench-minimal-paste: no display with XTEST\n");
    return 1;
  }
  Clipboard clipboard{display, XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0),
                      XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "TARGETS", False),
                      XInternAtom(display, "UTF8_STRING", False), {}};
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode v = XKeysymToKeycode(display, XK_v);
  std::string line;
  for (;;) {
    clipboard.serve_for(std::chrono::milliseconds(0), /*until_input=*/true);
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) break;
    line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    clipboard.text = line;
    XSetSelectionOwner(display, clipboard.clipboard, clipboard.owner, CurrentTime);
    XFlush(display);
    clipboard.serve_for(kSettle);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XFlush(display);
    clipboard.serve_for(kHold);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    std::printf("pasted\n");
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
