#include "dictation/paste_target_choice.h"

#include <string>
#include <utility>

#include "dictation/cursor_context_checks.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::dictation {
namespace {

bool has_text(const std::optional<std::string>& value) {
  return value && !text::trim_white_space(*value).empty();
}

}  // namespace

bool should_prefer_new_cursor_context(const std::optional<app::CursorContext>& current,
                                      const app::CursorContext& candidate) {
  if (!current || !is_usable_cursor_context(*current)) return true;
  if (text::trim_white_space(current->bundle_id) != text::trim_white_space(candidate.bundle_id)) return true;
  if (!has_text(current->window_title) && has_text(candidate.window_title)) return true;
  if (has_text(current->active_url)) return false;
  return has_text(candidate.active_url);
}

std::optional<app::CursorContext> choose_paste_target_at_stop(std::optional<app::CursorContext> startup,
                                                              std::optional<app::CursorContext> fresh) {
  if (!fresh || !is_usable_cursor_context(*fresh) || !should_prefer_new_cursor_context(startup, *fresh)) {
    return startup;
  }
  log::info(kDictationTarget, "Updated cursor context at stop: {}",
            log::untrusted(describe_cursor_context_for_logs(*fresh)));
  return fresh;
}

}  // namespace orlix::dictation
