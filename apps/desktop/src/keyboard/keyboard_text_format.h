// Formatting a text for the application the user types into, with the local AI processor only: the front end
// describes the target, the processor rewrites the text for it, and an optional polish pass tidies it further.
// While offline-only or confirm-each-call is on, the text comes back unformatted ("note") and nothing is sent.
//   auto result = keyboard::format_keyboard_text(app, {.text = "um send it friday", .polish = true});
// Blocking (the model's requests): run it on the blocking pool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "keyboard/keyboard_context_input.h"
#include "keyboard/keyboard_failure.h"
#include "records/keyboard_text_result.h"

namespace orlix::keyboard {

struct KeyboardFormatArgs {
  std::string text;
  bool polish = false;
  std::vector<std::string> rules;  // cleanup rule tags handed to the processor
  std::optional<std::string> tone;
  std::optional<std::string> custom_rules;
  std::optional<KeyboardContextInput> context;
};

// One unit of the agent call budget is taken before the processor is looked at. Errors: BudgetRefused, the
// budget's "Daily API budget exceeded ({}/{} units). Resets tomorrow or increase in Settings." and "Too many
// requests. Please wait a moment and try again.", then NotConfigured, "AI processor not available". The
// polish pass (only with no rules and no custom rules) takes a unit of its own and is skipped silently when
// refused; its failure keeps the formatted text.
KeyboardResult<records::KeyboardTextResult> format_keyboard_text(const app::AppHandle& app,
                                                                 const KeyboardFormatArgs& args);

// format_keyboard_text, then a paste of the formatted text; the paste's error replaces the result.
KeyboardResult<records::KeyboardTextResult> format_and_paste(app::AppHandle& app, const KeyboardFormatArgs& args);

}  // namespace orlix::keyboard
