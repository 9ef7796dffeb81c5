// The wire form of the command bridge between a page and the core. The page posts one text per call: its
// bridge token (see bridge_gate.h) directly followed by the call as JSON,
//   <token>{"id": 7, "cmd": "get_settings", "args": {...}}
// The gate checks and strips the token before anything else is read; the functions here see only the JSON.
// The shell answers by running a script in the same page that settles the waiting promise:
//   window.__ORLIX_BRIDGE__.settle(7,true,<reply JSON>);        success: the command's result
//   window.__ORLIX_BRIDGE__.settle(7,false,"<error text>");     failure: the error's display text
// Events travel the same way: window.__ORLIX_BRIDGE__.emit("<event>",<payload JSON>);
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/registry.h"
#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::shell {

// The name under which the page reaches the shell: window.webkit.messageHandlers.orlix.
inline constexpr const char* kBridgeHandlerName = "orlix";

struct BridgeRequest {
  std::uint64_t id = 0;
  std::string cmd;
  json::Value args;  // always an object; a missing or null "args" is an empty one
};

// Reads the JSON of one posted call. Fails with a validation error naming what is wrong: not JSON, not an
// object, an "id" that is not a whole non-negative number, a "cmd" that is missing, not a text or empty, or
// "args" that is neither an object nor null.
Result<BridgeRequest> parse_bridge_request(std::string_view text);

// The "id" of a message that parse_bridge_request refused, when it has a usable one, so that its promise can
// still be rejected.
std::optional<std::uint64_t> bridge_request_id(std::string_view text);

// The script that settles call `id` with `response`.
std::string bridge_reply_script(std::uint64_t id, const commands::Response& response);

// The script that hands `event` with `payload_json` (one compact JSON value, written as it comes) to the page's
// listeners.
std::string bridge_event_script(std::string_view event, std::string_view payload_json);

}  // namespace orlix::shell
