// Reading a command's arguments from its JSON object by their camelCase keys, with the texts the front end
// knows:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an absent key, and the JSON reader's
// text ("invalid type: integer `3`, expected a string") for a value of the wrong shape.
//   auto section = require_arg<std::string>(call, "section");  if (!section) return section.error();
//   auto limit = optional_arg<std::int64_t>(call, "limit");     // absent or null: nullopt
// Any type with a json::Codec can be read, records of orlix/json/record.h included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/reply.h"
#include "commands/registry.h"
#include "orlix/json/convert.h"
#include "orlix/json/record.h"

namespace orlix::commands {

inline CommandError invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return CommandError(fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason));
}

inline CommandError missing_required_key(std::string_view key, std::string_view command) {
  return invalid_args(key, command, fmt::format("command {} missing required key {}", command, key));
}

// The member `key` of the call's arguments, or null when there is none.
inline const json::Value* find_arg(const CommandCall& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  const auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

namespace detail {

template <class T>
Outcome<T> decode_arg(const CommandCall& call, std::string_view key, const json::Value& value) {
  auto decoded = json::from_value<T>(value);
  if (!decoded) {
    const auto* reading = decoded.error().json_error();
    return invalid_args(key, call.command, reading ? reading->message : decoded.error().to_string());
  }
  return std::move(*decoded);
}

}  // namespace detail

// The value of a key that must be present. A present null is read like any other value (and refused by
// every type that does not accept null).
template <class T>
Outcome<T> require_arg(const CommandCall& call, std::string_view key) {
  const json::Value* value = find_arg(call, key);
  if (value == nullptr) return missing_required_key(key, call.command);
  return detail::decode_arg<T>(call, key, *value);
}

// The value of a key that may be absent or null.
template <class T>
Outcome<std::optional<T>> optional_arg(const CommandCall& call, std::string_view key) {
  const json::Value* value = find_arg(call, key);
  if (value == nullptr || value->is_null()) return std::optional<T>();
  auto decoded = detail::decode_arg<T>(call, key, *value);
  if (!decoded) return decoded.error();
  return std::optional<T>(std::move(*decoded));
}

inline Outcome<std::string> require_string(const CommandCall& call, std::string_view key) {
  return require_arg<std::string>(call, key);
}

inline Outcome<bool> require_bool(const CommandCall& call, std::string_view key) {
  return require_arg<bool>(call, key);
}

}  // namespace orlix::commands
