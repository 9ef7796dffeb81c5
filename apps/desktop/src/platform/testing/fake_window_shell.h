// An in-memory window shell: windows are entries of a map keyed by label with the attributes they were created
// with and their current state; every request is also appended to a log of texts ("show recording-overlay") so
// tests can check the order. Monitors, the pointer and failures are set by the test.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/window_shell.h"

namespace orlix::platform::testing {

class FakeWindowShell : public WindowShell {
 public:
  // The attributes stay as they were at creation; later requests change only the fields beside
  // them, so a test can compare the two. size and position are empty until they are requested,
  // whatever width and height the attributes gave.
  struct Window {
    WebviewWindowAttributes attributes;
    bool visible = false;
    bool always_on_top = false;
    bool focusable = true;
    bool all_workspaces = false;
    bool ignore_cursor_events = false;
    Rgba background{};
    std::optional<PhysicalSize> size;
    std::optional<PhysicalPosition> position;
    std::optional<Monitor> monitor;  // what current_monitor() answers for it
  };

  bool has_webview_window(std::string_view label) override {
    std::lock_guard lock(mu_);
    return windows_.count(std::string(label)) > 0;
  }
  // Does not look at refuse_requests_, which concerns existing windows only; creation_error_ is
  // what makes this fail.
  Status create_webview_window(const WebviewWindowAttributes& attributes) override {
    std::lock_guard lock(mu_);
    // Logged before the failure check, so an attempt that fails still shows in the log although no
    // window is added.
    log_.push_back("create " + attributes.label);
    if (creation_error_) return error::Error::external_service(*creation_error_);
    Window w;
    w.attributes = attributes;
    w.visible = attributes.visible;
    w.always_on_top = attributes.always_on_top;
    w.focusable = attributes.focusable;
    w.all_workspaces = attributes.visible_on_all_workspaces;
    w.background = attributes.background;
    // A label already in the map is overwritten without an error, and the state of the earlier
    // window, its monitor included, is lost.
    windows_[attributes.label] = w;
    return ok();
  }
  Status set_always_on_top(std::string_view label, bool on) override {
    // fmt writes a bool as a word, so the log entry reads "always_on_top recording-overlay true".
    return change(label, fmt::format("always_on_top {} {}", label, on), [&](Window& w) { w.always_on_top = on; });
  }
  Status set_focusable(std::string_view label, bool focusable) override {
    return change(label, fmt::format("focusable {} {}", label, focusable), [&](Window& w) { w.focusable = focusable; });
  }
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override {
    return change(label, fmt::format("all_workspaces {} {}", label, on), [&](Window& w) { w.all_workspaces = on; });
  }
  Status set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return change(label, fmt::format("ignore_cursor {} {}", label, ignore),
                  [&](Window& w) { w.ignore_cursor_events = ignore; });
  }
  Status set_background_color(std::string_view label, Rgba color) override {
    // The channels are written as numbers, not characters: opaque black on "main" gives
    // "background main 0,0,0,255".
    return change(label,
                  fmt::format("background {} {},{},{},{}", label, color.red, color.green, color.blue, color.alpha),
                  [&](Window& w) { w.background = color; });
  }
  Status show(std::string_view label) override {
    // The hook is copied under the lock and called after its release, so it may call this shell,
    // or replace itself through on_show(), without a deadlock. It still sees the window's earlier
    // visibility and a log without this "show" entry. It also runs when the label is unknown or
    // requests are refused, because change() checks that only afterwards.
    std::function<void(std::string_view)> hook;
    {
      std::lock_guard lock(mu_);
      hook = on_show_;
    }
    if (hook) hook(label);
    return change(label, fmt::format("show {}", label), [&](Window& w) { w.visible = true; });
  }
  Status hide(std::string_view label) override {
    return change(label, fmt::format("hide {}", label), [&](Window& w) { w.visible = false; });
  }
  Status set_inner_size(std::string_view label, PhysicalSize size) override {
    return change(label, fmt::format("size {} {}x{}", label, size.width, size.height),
                  [&](Window& w) { w.size = size; });
  }
  Status set_position(std::string_view label, PhysicalPosition p) override {
    return change(label, fmt::format("position {} {},{}", label, p.x, p.y), [&](Window& w) { w.position = p; });
  }
  // An unknown label and a window without a monitor both give nullopt. Windows made by
  // create_webview_window() have no monitor; only add_window() can give them one.
  std::optional<Monitor> current_monitor(std::string_view label) override {
    std::lock_guard lock(mu_);
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? std::nullopt : it->second.monitor;
  }
  std::optional<PhysicalPoint> cursor_position() override {
    std::lock_guard lock(mu_);
    return cursor_;
  }
  std::optional<Monitor> monitor_from_point(PhysicalPoint point) override {
    std::lock_guard lock(mu_);
    for (const auto& m : monitors_) {
      // The left and top edges belong to a monitor, the right and bottom ones do not, so
      // neighbours never both claim a point: with 1920 wide monitors at x 0 and 1920, x 1919.5 is
      // on the first and 1920 on the second. The sum is made in double because adding an unsigned
      // width to a negative position would wrap around. Where monitors overlap, the first in the
      // list wins.
      if (point.x >= m.position.x && point.y >= m.position.y && point.x < m.position.x + double(m.size.width) &&
          point.y < m.position.y + double(m.size.height)) {
        return m;
      }
    }
    return std::nullopt;
  }
  std::optional<Monitor> primary_monitor() override {
    std::lock_guard lock(mu_);
    if (monitors_.empty()) return std::nullopt;
    return monitors_.front();
  }

  // --- set-up and inspection ---
  // The first monitor is the primary one.
  void set_monitors(std::vector<Monitor> monitors) { std::lock_guard lock(mu_); monitors_ = std::move(monitors); }
  void set_cursor(std::optional<PhysicalPoint> p) { std::lock_guard lock(mu_); cursor_ = p; }
  void set_creation_error(std::optional<std::string> e) { std::lock_guard lock(mu_); creation_error_ = std::move(e); }
  // Requests on existing windows fail (and change nothing) while set.
  void set_refuse_requests(bool refuse) { std::lock_guard lock(mu_); refuse_requests_ = refuse; }
  // Runs before each show(), on the showing thread and outside the shell's lock: a test acts while a window
  // is about to appear.
  void on_show(std::function<void(std::string_view)> hook) { std::lock_guard lock(mu_); on_show_ = std::move(hook); }
  // Adds a window directly, as if the shell had made it (the main window).
  void add_window(std::string label, std::optional<Monitor> monitor) {
    std::lock_guard lock(mu_);
    // Nothing is logged and creation_error_ is not consulted. The window counts as hidden until
    // show() is called on it, and it replaces any window with the same label.
    Window w;
    w.attributes.label = label;
    w.monitor = monitor;
    windows_[label] = w;
  }
  // A copy of the state at this moment; ask again after further requests to see their effect.
  std::optional<Window> window(std::string_view label) const {
    std::lock_guard lock(mu_);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> log() const { std::lock_guard lock(mu_); return log_; }
  void clear_log() { std::lock_guard lock(mu_); log_.clear(); }

 private:
  // The common path of the requests on an existing window: log, find, refuse or apply. It locks
  // mu_ itself, so callers must not hold it, and `apply` runs under that lock, so it may only
  // touch the Window it is given.
  template <class F>
  Status change(std::string_view label, std::string entry, F&& apply) {
    std::lock_guard lock(mu_);
    // Logged first, so the log holds requests that then fail as well; check the returned Status or
    // window() to learn whether one took effect.
    log_.push_back(std::move(entry));
    auto it = windows_.find(std::string(label));
    // A missing window is reported ahead of a refusal, so an unknown label gives "window not
    // found" even while refuse_requests_ is set.
    if (it == windows_.end()) return error::Error::external_service("window not found");
    if (refuse_requests_) return error::Error::external_service("request refused");
    apply(it->second);
    return ok();
  }

  mutable std::mutex mu_;
  std::map<std::string, Window> windows_;
  std::vector<Monitor> monitors_;
  std::optional<PhysicalPoint> cursor_;
  std::optional<std::string> creation_error_;
  std::function<void(std::string_view)> on_show_;
  bool refuse_requests_ = false;
  std::vector<std::string> log_;
};

}  // namespace orlix::platform::testing
