#include "platform/headless_window_shell.h"

namespace orlix::platform {
namespace {

error::Error no_shell() { return error::Error::external_service("No window shell in this process"); }

}  // namespace

bool HeadlessWindowShell::has_webview_window(std::string_view) { return false; }
Status HeadlessWindowShell::create_webview_window(const WebviewWindowAttributes&) { return no_shell(); }
Status HeadlessWindowShell::set_always_on_top(std::string_view, bool) { return no_shell(); }
Status HeadlessWindowShell::set_focusable(std::string_view, bool) { return no_shell(); }
Status HeadlessWindowShell::set_visible_on_all_workspaces(std::string_view, bool) { return no_shell(); }
Status HeadlessWindowShell::set_ignore_cursor_events(std::string_view, bool) { return no_shell(); }
Status HeadlessWindowShell::set_background_color(std::string_view, Rgba) { return no_shell(); }
Status HeadlessWindowShell::show(std::string_view) { return no_shell(); }
Status HeadlessWindowShell::hide(std::string_view) { return no_shell(); }
Status HeadlessWindowShell::set_inner_size(std::string_view, PhysicalSize) { return no_shell(); }
Status HeadlessWindowShell::set_position(std::string_view, PhysicalPosition) { return no_shell(); }
std::optional<Monitor> HeadlessWindowShell::current_monitor(std::string_view) { return std::nullopt; }
std::optional<PhysicalPoint> HeadlessWindowShell::cursor_position() { return std::nullopt; }
std::optional<Monitor> HeadlessWindowShell::monitor_from_point(PhysicalPoint) { return std::nullopt; }
std::optional<Monitor> HeadlessWindowShell::primary_monitor() { return std::nullopt; }

}  // namespace orlix::platform
