// What the dictation asks of a captured CursorContext: whether it names a real application other than this
// one (only then is it worth formatting for and pasting into), and the one line that may be logged about it.
// Pure; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "app/cursor_context.h"

namespace orlix::dictation {

// This application's own identifier; its main window reports it as the focused application's id.
inline constexpr std::string_view kOwnApplicationId = "com.orlix.desktop";

// True when `bundle_id`, trimmed and lower-cased, contains "orlix": this application (or one of its helpers).
bool is_orlix_bundle(std::string_view bundle_id);

// True when both the application name and the bundle identifier were read (not blank, not "unknown" in any
// letter case) and the application is not this one.
bool is_usable_cursor_context(const app::CursorContext& context);

// "bundle=<id>", then " | hint=<target channel>" when the context has one, then " | has_web_context=true" when
// a page address is present and not blank, then " | has_window_title=true" likewise for the title. No name,
// title or address text reaches the line; the identifier is another application's text, so callers log the
// line through log::untrusted().
std::string describe_cursor_context_for_logs(const app::CursorContext& context);

}  // namespace orlix::dictation
