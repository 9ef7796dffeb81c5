/*
 * Fills the hooks of the desktop application with the GTK window shell, the menu bar, the tray and
 * the X11 shortcuts. The hooks capture this object and store what they build in its members, so
 * the menu, tray and shortcuts stay alive after a hook returns. Menu and tray clicks share one
 * route, handle_menu_event(), which gets the context's event sink and its way to show the main
 * window.
 */
#include "shell/desktop_chrome.h"

#include "app/logging.h"
#include "orlix/core/log.h"
#include "shell/app_menu.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "shell/global_shortcuts.h"
#include "shell/gtk_window_shell.h"
#include "shell/menu_model.h"
#include "shell/tray_indicator.h"

namespace orlix::shell {
namespace {

// The main window holds its web view directly; the menu bar goes above it in a vertical box.
void pack_menu_bar(GtkWindow* window, GtkWidget* menu_bar) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  if (content != nullptr) {
    // Removing a child drops the container's reference, which may be the last one and would
    // destroy the web view. The extra reference carries it over to the box.
    g_object_ref(content);
    gtk_container_remove(GTK_CONTAINER(window), content);
    gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
    g_object_unref(content);
  }
  // A GtkWindow holds a single child, so the box can go in only after the old content has been
  // taken out.
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show(box);
}

}  // namespace

DesktopChrome::DesktopChrome(std::string version) : version_(std::move(version)) {}

// Defined here, where AppMenu, GlobalShortcuts and TrayIndicator are complete types; the header
// only declares them, and unique_ptr needs the full type to delete.
DesktopChrome::~DesktopChrome() = default;

DesktopHooks DesktopChrome::hooks() {
  DesktopHooks hooks;
  hooks.make_window_shell = [](ShellContext& context) -> std::unique_ptr<platform::WindowShell> {
    // The extra windows' web views come from the same host as the main window's: same scheme, page script
    // and command bridge.
    auto shell = std::make_unique<GtkWindowShell>([&host = context.web_views](const platform::WebviewWindowAttributes& a) {
      WebKitWebView* view = host.create_web_view(a.label);
      if (view == nullptr) return static_cast<GtkWidget*>(nullptr);
      host.load_route(view, a.route);
      return GTK_WIDGET(view);
    });
    // Makes the existing main window known to the shell under "main", beside the windows it
    // creates itself.
    shell->adopt_window("main", context.main_window);
    return shell;
  };
  hooks.build_app_menu = [this](ShellContext& context) {
    // The callbacks keep a reference to the context, which is valid until the main loop ends.
    auto menu = AppMenu::build(
        {
            .on_item = [&context](std::string_view id) {
              handle_menu_event(id, context.events, context.show_main_window);
            },
            .quit = [&context] { context.quit(0); },
            .hide_main_window = [&context] { gtk_widget_hide(GTK_WIDGET(context.main_window)); },
            .close_window = [&context] { gtk_window_close(context.main_window); },
        },
        context.main_window, version_);
    if (!menu) {
      log::warn(app::kAppTarget, "Failed to build the application menu: {}", menu.error().message());
      return;
    }
    menu_ = std::move(*menu);
    pack_menu_bar(context.main_window, menu_->menu_bar());
  };
  // Without a display to grab keys on, every shortcut logs its own failure line and start-up goes on.
  hooks.open_global_shortcuts = [this] {
    // Opened on the first call and kept; later calls return the same service. A null result is
    // passed on, and the application then uses its own replacement.
    if (shortcut_service_ == nullptr) shortcut_service_ = platform::linux_desktop::open_session_shortcuts().service;
    return shortcut_service_.get();
  };
  hooks.register_global_shortcuts = [this](ShellContext& context, app::AppHandle& app) {
    shortcuts_ = std::make_unique<GlobalShortcuts>(app.platform.global_shortcuts, context.events,
                                                   keyboard::current_hotkey());
    shortcuts_->register_all();
    // Needs the GlobalShortcuts object built above and the capture state of the started
    // application, hence its place in this start-up step.
    hold_cancel_while_capturing(*shortcuts_, app.state->capture());
  };
  hooks.build_tray = [this](ShellContext& context, app::AppHandle&) -> Status {
    auto tray = TrayIndicator::build({
        .on_item = [&context](std::string_view id) {
          handle_menu_event(id, context.events, context.show_main_window);
        },
        .quit = [&context] { context.quit(0); },
    });
    if (!tray) return tray.error();
    tray_ = std::move(*tray);
    return ok();
  };
  // Can be handed out before the tray or the menu exists: the indicators fetch both through
  // callbacks that read tray_ and menu_ when called.
  hooks.recording_indicators = &indicators_;
  return hooks;
}

}  // namespace orlix::shell
