/*
 * Turns the JSON text of a formatting reply into a typed result or error.
 */
#include "orlix/ai/keyboard_format_result.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<KeyboardFormatResult> read_keyboard_format_result(std::string_view text) {
  return json::from_text<KeyboardFormatResult>(text);
}

}  // namespace orlix::ai
