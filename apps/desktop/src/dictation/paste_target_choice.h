// Where a stopped dictation's text goes: the focused application captured while the dictation started, or a
// fresh capture taken at the stop when that one says more about the same place or names another one. Pure
// apart from one log line.
//   auto target = choose_paste_target_at_stop(session.startup_cursor_context, fresh_capture);
#pragma once

#include <optional>

#include "app/cursor_context.h"

namespace orlix::dictation {

// Whether `candidate` replaces `current` as the paste target: always when there is no usable current target
// or the (trimmed) application ids differ; within one application when the candidate adds a window title the
// current one lacks, or, while the current one has no page address, when the candidate has one.
bool should_prefer_new_cursor_context(const std::optional<app::CursorContext>& current,
                                      const app::CursorContext& candidate);

// The start-up context, replaced by `fresh` (the capture at the stop, absent when it failed) when `fresh` is
// usable and preferred; a replacement is logged "Updated cursor context at stop: {}".
std::optional<app::CursorContext> choose_paste_target_at_stop(std::optional<app::CursorContext> startup,
                                                              std::optional<app::CursorContext> fresh);

}  // namespace orlix::dictation
