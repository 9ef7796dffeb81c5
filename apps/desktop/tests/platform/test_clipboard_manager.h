// A clipboard manager of the test's own, as a desktop session runs one: it owns CLIPBOARD_MANAGER and answers
// an owner's SAVE_TARGETS by fetching the clipboard's contents (through a clipboard client of its own) and then
// holding them as the clipboard's owner, so they outlive the client that asked. It remembers the targets each
// request listed. Its connection is served by a thread of its own until the object goes.
//   TestClipboardManager manager(display);   ASSERT_TRUE(manager.ok());
#pragma once

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef None

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/clipboard_x11.h"

namespace orlix::testing {

class TestClipboardManager {
 public:
  explicit TestClipboardManager(const std::string& display_name) {
    auto keeper = platform::linux_desktop::X11Clipboard::open(display_name);
    if (!keeper) return;
    keeper_ = std::move(*keeper);
    display_ = XOpenDisplay(display_name.c_str());
    if (display_ == nullptr || pipe(wake_) != 0) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    manager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    save_targets_ = XInternAtom(display_, "SAVE_TARGETS", False);
    XSetSelectionOwner(display_, manager_, window_, CurrentTime);
    XSync(display_, False);
    if (XGetSelectionOwner(display_, manager_) != window_) return;
    thread_ = std::thread([this] { serve(); });
  }

  ~TestClipboardManager() {
    if (thread_.joinable()) {
      const char stop = 1;
      (void)!write(wake_[1], &stop, 1);
      thread_.join();
    }
    // The manager's selection goes first, so the keeper, which holds the clipboard, has nobody to hand it to.
    if (display_ != nullptr) {
      if (window_ != 0) XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
    keeper_.reset();
    for (const int fd : wake_) {
      if (fd >= 0) close(fd);
    }
  }
  TestClipboardManager(const TestClipboardManager&) = delete;
  TestClipboardManager& operator=(const TestClipboardManager&) = delete;

  bool ok() const { return thread_.joinable(); }

  // The targets listed by every SAVE_TARGETS request so far, in order.
  std::vector<unsigned long> listed_targets() const {
    std::lock_guard lock(mu_);
    return listed_;
  }
  int saves() const {
    std::lock_guard lock(mu_);
    return saves_;
  }

 private:
  void serve() {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
    }
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = 0;
    if (request.selection == manager_ && request.target == save_targets_) {
      remember_listed(request);
      // Fetches from the owner, which answers while it waits for our reply, then takes the clipboard.
      auto saved = keeper_->save();
      if (!saved.empty() && keeper_->write(std::move(saved))) {
        reply.xselection.property = request.property;
        std::lock_guard lock(mu_);
        ++saves_;
      }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XSync(display_, False);
  }

  void remember_listed(const XSelectionRequestEvent& request) {
    if (request.property == 0) return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, request.requestor, request.property, 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success) {
      return;
    }
    if (data != nullptr) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      std::lock_guard lock(mu_);
      listed_.insert(listed_.end(), atoms, atoms + count);
      XFree(data);
    }
  }

  std::unique_ptr<platform::linux_desktop::X11Clipboard> keeper_;
  Display* display_ = nullptr;
  Window window_ = 0;
  Atom manager_ = 0;
  Atom save_targets_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<unsigned long> listed_;
  int saves_ = 0;
};

}  // namespace orlix::testing
