// The window shell over GTK and WebKitGTK: webview windows other than the main one (the recording overlay),
// created from their attributes and then adjusted by label, plus the monitor and pointer queries. The main
// window is the desktop shell's own; it is adopted under its label so that lookups and monitor queries see it.
// The web view of each new window comes from `make_web_view`, which gives it the same URI scheme, page script
// and command bridge as the main window's.
//   GtkWindowShell shell([&](const platform::WebviewWindowAttributes& a) { return bridge.new_web_view(a.route); });
//   shell.adopt_window("main", main_window);
// Safe from any thread: each request runs on the GTK thread (the process's main thread, running the main
// loop; at once when called there) and the caller waits for it, so a caller must not hold up that thread. Sizes and positions are physical pixels: logical units times the monitor's scale factor.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/window_shell.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace orlix::shell {

class GtkWindowShell : public platform::WindowShell {
 public:
  // Returns a new, floating web view for `attributes` (its route loaded), or nullptr when it cannot.
  using WebViewFactory = std::function<GtkWidget*(const platform::WebviewWindowAttributes&)>;

  explicit GtkWindowShell(WebViewFactory make_web_view);
  ~GtkWindowShell() override;  // destroys the windows it created, not adopted ones

  // Lets requests reach `window` under `label` (the main window). Call on the GTK thread. The entry goes away
  // when the window is destroyed.
  void adopt_window(const std::string& label, GtkWindow* window);
  // The toplevel under `label`, or nullptr. Call on the GTK thread.
  GtkWindow* window(const std::string& label) const;

  bool has_webview_window(std::string_view label) override;
  Status create_webview_window(const platform::WebviewWindowAttributes& attributes) override;
  Status set_always_on_top(std::string_view label, bool on) override;
  Status set_focusable(std::string_view label, bool focusable) override;
  Status set_visible_on_all_workspaces(std::string_view label, bool on) override;
  Status set_ignore_cursor_events(std::string_view label, bool ignore) override;
  Status set_background_color(std::string_view label, platform::Rgba color) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Status set_inner_size(std::string_view label, platform::PhysicalSize size) override;
  Status set_position(std::string_view label, platform::PhysicalPosition top_left) override;
  std::optional<platform::Monitor> current_monitor(std::string_view label) override;
  std::optional<platform::PhysicalPoint> cursor_position() override;
  std::optional<platform::Monitor> monitor_from_point(platform::PhysicalPoint point) override;
  std::optional<platform::Monitor> primary_monitor() override;

  struct Entry;

 private:
  static void on_window_destroyed(GtkWidget* window, void* entry);
  Status with_window(std::string_view label, const std::function<void(Entry&)>& request);

  WebViewFactory make_web_view_;
  std::map<std::string, Entry*, std::less<>> windows_;  // touched on the GTK thread only
};

}  // namespace orlix::shell
