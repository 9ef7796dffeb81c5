// Keyboard accelerators written as texts: modifiers and one key joined by "+", e.g. "CommandOrControl+Shift+E",
// "CommandOrControl+," or a bare "Escape". On Linux "CommandOrControl" is the Control key and "Command"/"Super"
// the Super (logo) key. Letter case of the names does not matter, nor white space around the separators.
//   auto a = parse_accelerator("CommandOrControl+Shift+E");  // Ctrl+Shift, key "e"
//   a->gtk_text();                                            // "<Control><Shift>e"
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::platform {

enum Modifier : std::uint8_t { kControl = 1, kShift = 2, kAlt = 4, kSuper = 8 };

struct Accelerator {
  std::uint8_t modifiers = 0;  // Modifier bits
  std::string key;             // the X keysym name of the key: "e", "Escape", "comma", "F5", "space"

  // The form gtk_accelerator_parse() reads: "<Control><Shift>e".
  std::string gtk_text() const;
  // A readable form for log lines: "Ctrl+Shift+E", "Escape".
  std::string display_text() const;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Fails with a validation error "Invalid accelerator \"<text>\": <reason>" for an unknown modifier or key,
// a missing key, or a second key.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace orlix::platform
