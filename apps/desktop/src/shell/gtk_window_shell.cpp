/*
 * Keeps a map from label to a heap-allocated record of each window and turns the shell's requests
 * into GTK, GDK and WebKitGTK calls. Requests made through the WindowShell interface hop to the
 * GTK thread with on_gtk_thread, and those that change an existing window also pass through
 * with_window, which looks up the label first. A record enters the map when its window is created
 * or adopted and leaves it through the window's destroy signal or the shell's destructor. GDK
 * works in logical units, so monitor and pointer results are multiplied by the scale factor, while
 * set_inner_size and set_position divide by it.
 */
#include "shell/gtk_window_shell.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orlix::shell {

// The record is the user data of the window's signal handlers, so it must keep its address until
// on_window_destroyed or the shell's destructor deletes it.
struct GtkWindowShell::Entry {
  // The destroy handler is static and finds the map through this pointer.
  GtkWindowShell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* web_view = nullptr;  // nullptr for adopted windows
  // True for windows made by create_webview_window; the destructor destroys those and only lets go
  // of the others.
  bool owned = false;
  platform::Rgba background{0, 0, 0, 255};
};

namespace {

// The GTK thread is the process's main thread, which runs the main loop. Asking g_main_context_invoke from
// another thread is not enough: it runs the request on the calling thread whenever the loop happens to be
// between iterations, so requests from other threads are always queued to the loop here.
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// Runs `request` on the GTK thread and waits for it; at once when called there.
template <class T>
T on_gtk_thread(std::function<T()> request) {
  // Queuing from the GTK thread would deadlock: it would wait for a loop that only it can run.
  if (on_main_thread()) return request();
  // The result is an optional so that T needs no default constructor.
  struct Call {
    std::function<T()> request;
    std::mutex mu;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<T> result;
  };
  // Shared between the waiter and the queued callback: the waiter can wake and return while the
  // callback is still releasing the mutex, so neither side alone may own the call.
  auto call = std::make_shared<Call>();
  call->request = std::move(request);
  // The default priority runs ahead of GTK's idle-priority resizing and redrawing, so a blocked
  // caller does not wait behind them. GLib runs the last argument once the source is removed,
  // which frees the heap copy of the shared pointer.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& c = **static_cast<std::shared_ptr<Call>*>(data);
        // Runs before the lock is taken, so the mutex guards only the handover of the result.
        T value = c.request();
        std::lock_guard lock(c.mu);
        c.result.emplace(std::move(value));
        c.done = true;
        c.done_cv.notify_all();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Call>(call), [](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
  std::unique_lock lock(call->mu);
  // The predicate covers both a spurious wakeup and a request that finished before the wait began.
  call->done_cv.wait(lock, [&] { return call->done; });
  return std::move(*call->result);
}

Status gone(std::string_view label) {
  return error::Error::external_service(fmt::format("no window labelled \"{}\"", label));
}

GdkRGBA to_gdk(platform::Rgba c) {
  return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

// Converts GDK's logical geometry to physical pixels. A 1280 × 720 monitor at (1920, 0) with scale
// 2 becomes 2560 × 1440 at (3840, 0).
platform::Monitor to_monitor(GdkMonitor* monitor) {
  GdkRectangle g;
  gdk_monitor_get_geometry(monitor, &g);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  platform::Monitor out;
  out.position = {g.x * scale, g.y * scale};
  out.size = {static_cast<std::uint32_t>(g.width * scale), static_cast<std::uint32_t>(g.height * scale)};
  out.scale_factor = scale;
  return out;
}

// The window's own colour under a transparent visual: cleared to it rather than to the theme's background.
gboolean draw_background(GtkWidget*, cairo_t* cr, gpointer data) {
  const auto* entry = static_cast<GtkWindowShell::Entry*>(data);
  const GdkRGBA c = to_gdk(entry->background);
  cairo_save(cr);
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  // SOURCE replaces the pixels together with their alpha; the default OVER would blend, so a
  // colour with alpha 0 would leave the old content in place.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  // FALSE lets GTK go on to draw the web view on top of this colour.
  return FALSE;
}

}  // namespace

GtkWindowShell::GtkWindowShell(WebViewFactory make_web_view) : make_web_view_(std::move(make_web_view)) {}

GtkWindowShell::~GtkWindowShell() {
  on_gtk_thread<bool>([this] {
    // Collected first because each gtk_widget_destroy runs on_window_destroyed, which erases from
    // windows_ and would invalidate an iterator over it. What remains in the map afterwards is the
    // adopted windows.
    std::vector<GtkWidget*> owned;
    for (auto& [label, entry] : windows_) {
      if (entry->owned) owned.push_back(entry->window);
    }
    for (GtkWidget* w : owned) gtk_widget_destroy(w);
    // Adopted windows outlive the shell: their destroy handlers must no longer reach it.
    for (auto& [label, entry] : windows_) {
      g_signal_handlers_disconnect_by_data(entry->window, entry);
      delete entry;
    }
    windows_.clear();
    return true;
  });
}

void GtkWindowShell::on_window_destroyed(GtkWidget*, void* data) {
  auto* entry = static_cast<Entry*>(data);
  auto it = entry->shell->windows_.find(entry->label);
  // The label may by now belong to a newer record, since adopt_window replaces an existing one, so
  // the map is changed only if it still points to this record.
  if (it != entry->shell->windows_.end() && it->second == entry) entry->shell->windows_.erase(it);
  delete entry;
}

void GtkWindowShell::adopt_window(const std::string& label, GtkWindow* window) {
  auto* entry = new Entry{this, label, GTK_WIDGET(window), nullptr, false, {}};
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), entry);
  windows_[label] = entry;
}

GtkWindow* GtkWindowShell::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
}

// Finds the record and runs `request` on it within one hop, so the window cannot be destroyed
// between lookup and use. Capturing by reference works because the caller stays blocked until the
// request has run. An unknown label gives an error and `request` is not called.
Status GtkWindowShell::with_window(std::string_view label, const std::function<void(Entry&)>& request) {
  return on_gtk_thread<Status>([&]() -> Status {
    auto it = windows_.find(label);
    if (it == windows_.end()) return gone(label);
    request(*it->second);
    return ok();
  });
}

bool GtkWindowShell::has_webview_window(std::string_view label) {
  return on_gtk_thread<bool>([&] { return windows_.count(label) > 0; });
}

// Checks the display, the label and the web view before making a window, so a failure leaves no
// window or record behind. From then on the record belongs to the window's destroy handler.
Status GtkWindowShell::create_webview_window(const platform::WebviewWindowAttributes& a) {
  return on_gtk_thread<Status>([&]() -> Status {
    if (gdk_display_get_default() == nullptr) return error::Error::external_service("no display to open windows on");
    if (windows_.count(a.label) > 0) {
      return error::Error::external_service(fmt::format("a window labelled \"{}\" already exists", a.label));
    }
    GtkWidget* web_view = make_web_view_ ? make_web_view_(a) : nullptr;
    if (web_view == nullptr) {
      return error::Error::external_service(fmt::format("cannot create the web view of \"{}\"", a.label));
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* entry = new Entry{this, a.label, window, web_view, true, a.background};
    gtk_window_set_title(GTK_WINDOW(window), a.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), a.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), a.decorations);
    if (a.transparent) {
      // The visual has to be chosen before the window is realized below. Without an RGBA visual
      // the window keeps its default one, and draw_background still paints its colour.
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, rgba);
      }
      gtk_widget_set_app_paintable(window, TRUE);
      g_signal_connect(window, "draw", G_CALLBACK(draw_background), entry);
    }
    gtk_window_set_keep_above(GTK_WINDOW(window), a.always_on_top);
    if (a.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(window));
    gtk_window_set_accept_focus(GTK_WINDOW(window), a.focusable);
    // Needs both flags: with focusable true and focused false, the window can be focused later but
    // does not ask for focus when it appears.
    gtk_window_set_focus_on_map(GTK_WINDOW(window), a.focusable && a.focused);
    // A window that is not resizable takes its size from its content, so the web view carries the size.
    const int width = static_cast<int>(a.width), height = static_cast<int>(a.height);
    gtk_widget_set_size_request(web_view, width, height);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    if (WEBKIT_IS_WEB_VIEW(web_view)) {
      const GdkRGBA bg = to_gdk(a.background);
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(web_view), &bg);
    }
    gtk_container_add(GTK_CONTAINER(window), web_view);
    gtk_widget_show(web_view);
    // Connected before the record enters the map, so no record there lacks the handler that
    // removes and frees it.
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), entry);
    windows_[a.label] = entry;
    // Realized even while hidden, so that monitor queries and input shapes apply before the first show.
    gtk_widget_realize(window);
    if (a.visible) gtk_widget_show(window);
    if (a.visible && a.focused && a.focusable) gtk_widget_grab_focus(web_view);
    return ok();
  });
}

Status GtkWindowShell::set_always_on_top(std::string_view label, bool on) {
  return with_window(label, [on](Entry& e) { gtk_window_set_keep_above(GTK_WINDOW(e.window), on); });
}

Status GtkWindowShell::set_focusable(std::string_view label, bool focusable) {
  return with_window(label, [focusable](Entry& e) {
    gtk_window_set_accept_focus(GTK_WINDOW(e.window), focusable);
    // Only switched off here: making a window focusable again does not make it take the focus when
    // shown, so one created with focused false keeps that behaviour.
    if (!focusable) gtk_window_set_focus_on_map(GTK_WINDOW(e.window), FALSE);
  });
}

Status GtkWindowShell::set_visible_on_all_workspaces(std::string_view label, bool on) {
  return with_window(label, [on](Entry& e) {
    if (on) {
      gtk_window_stick(GTK_WINDOW(e.window));
    } else {
      gtk_window_unstick(GTK_WINDOW(e.window));
    }
  });
}

Status GtkWindowShell::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return with_window(label, [ignore](Entry& e) {
    // An empty input shape lets every pointer event fall through to the window below; none restores it.
    if (ignore) {
      cairo_region_t* nothing = cairo_region_create();
      gtk_widget_input_shape_combine_region(e.window, nothing);
      cairo_region_destroy(nothing);
    } else {
      gtk_widget_input_shape_combine_region(e.window, nullptr);
    }
  });
}

// The colour is stored for draw_background, which is connected only to windows created
// transparent, and is also given to WebKit, which paints its own background. Adopted windows have
// no web view here, so they just store the colour and redraw.
Status GtkWindowShell::set_background_color(std::string_view label, platform::Rgba color) {
  return with_window(label, [color](Entry& e) {
    e.background = color;
    if (e.web_view != nullptr && WEBKIT_IS_WEB_VIEW(e.web_view)) {
      const GdkRGBA bg = to_gdk(color);
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(e.web_view), &bg);
    }
    gtk_widget_queue_draw(e.window);
  });
}

Status GtkWindowShell::show(std::string_view label) {
  return with_window(label, [](Entry& e) { gtk_widget_show(e.window); });
}

Status GtkWindowShell::hide(std::string_view label) {
  return with_window(label, [](Entry& e) { gtk_widget_hide(e.window); });
}

Status GtkWindowShell::set_inner_size(std::string_view label, platform::PhysicalSize size) {
  return with_window(label, [size](Entry& e) {
    // The division below needs a scale of at least 1.
    const int scale = std::max(1, gtk_widget_get_scale_factor(e.window));
    // Integer division drops the remainder: 801 × 600 at scale 2 gives 400 × 300.
    const int width = static_cast<int>(size.width) / scale, height = static_cast<int>(size.height) / scale;
    // The web view's request moves with the window, because it fixes the size of a non-resizable
    // window and would otherwise hold a resizable one at its old minimum.
    if (e.web_view != nullptr) gtk_widget_set_size_request(e.web_view, width, height);
    // gtk_window_resize requires positive sizes, and 1 pixel at scale 2 divides to 0.
    gtk_window_resize(GTK_WINDOW(e.window), std::max(1, width), std::max(1, height));
  });
}

Status GtkWindowShell::set_position(std::string_view label, platform::PhysicalPosition top_left) {
  return with_window(label, [top_left](Entry& e) {
    const int scale = std::max(1, gtk_widget_get_scale_factor(e.window));
    // Division truncates towards zero, so x = -5 at scale 2 moves the window to -2.
    gtk_window_move(GTK_WINDOW(e.window), top_left.x / scale, top_left.y / scale);
  });
}

// Gives nothing for an unknown label or a window that is not realized yet and so has no GdkWindow.
// Windows created here are realized at once, so even a hidden one can be asked about.
std::optional<platform::Monitor> GtkWindowShell::current_monitor(std::string_view label) {
  return on_gtk_thread<std::optional<platform::Monitor>>([&]() -> std::optional<platform::Monitor> {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    GdkWindow* gdk_window = gtk_widget_get_window(it->second->window);
    if (gdk_window == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
    if (monitor == nullptr) return std::nullopt;
    return to_monitor(monitor);
  });
}

std::optional<platform::PhysicalPoint> GtkWindowShell::cursor_position() {
  return on_gtk_thread<std::optional<platform::PhysicalPoint>>([]() -> std::optional<platform::PhysicalPoint> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
    if (pointer == nullptr) return std::nullopt;
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    // GDK reports the pointer in logical units, so the monitor under it supplies the scale: x =
    // 100.5 on a monitor of scale 2 becomes 201.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
    const int scale = monitor == nullptr ? 1 : gdk_monitor_get_scale_factor(monitor);
    return platform::PhysicalPoint{x * scale, y * scale};
  });
}

std::optional<platform::Monitor> GtkWindowShell::monitor_from_point(platform::PhysicalPoint point) {
  return on_gtk_thread<std::optional<platform::Monitor>>([point]() -> std::optional<platform::Monitor> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      const platform::Monitor m = to_monitor(gdk_display_get_monitor(display, i));
      // The right and bottom edges are exclusive, so of two monitors side by side, each 1920 wide,
      // x = 1920 belongs to the second. Adding in double keeps a negative position from wrapping
      // against the unsigned size. Where monitors overlap, the first match wins.
      if (point.x >= m.position.x && point.y >= m.position.y && point.x < m.position.x + double(m.size.width) &&
          point.y < m.position.y + double(m.size.height)) {
        return m;
      }
    }
    return std::nullopt;
  });
}

std::optional<platform::Monitor> GtkWindowShell::primary_monitor() {
  return on_gtk_thread<std::optional<platform::Monitor>>([]() -> std::optional<platform::Monitor> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // X servers without RandR's primary output (Xvfb among them) name none: the first monitor stands in.
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::nullopt;
    return to_monitor(monitor);
  });
}

}  // namespace orlix::shell
