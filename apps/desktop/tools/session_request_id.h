// The id of a session request line that the strict reader refused (a repeated key, nesting past its limit, a
// line cut short, a byte that is not UTF-8 after the id): the runner still answers such a line with its id,
// because a client waits for the answer to the id it sent.
//   auto id = salvaged_request_id(R"({"id":7,"cmd":"x","cmd":"y"})");   // "7"
// Pure; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::cli {

// The compact JSON text of the line's top-level "id" when it is a text or a number and the line holds that key
// once, as far as the line can be read; nothing otherwise (no object, no such key, another kind, the key twice,
// or the line unreadable before the id's value ends).
std::optional<std::string> salvaged_request_id(std::string_view line);

}  // namespace orlix::cli
