/*
 * Translates between the page's text messages and the command layer. A request is parsed strictly
 * into id, command and arguments, and the first rule it breaks becomes a validation error;
 * bridge_request_id reads the id alone from a text that may have been refused. In the other
 * direction, replies and events become JavaScript calls on the page's bridge object.
 */
#include "shell/bridge_protocol.h"

#include "orlix/json/convert.h"
#include "orlix/json/record.h"
#include "orlix/json/writer.h"

namespace orlix::shell {
namespace {

struct RequestId {
  std::uint64_t id = 0;
};

}  // namespace
}  // namespace orlix::shell

template <>
struct orlix::json::Record<orlix::shell::RequestId> {
  static constexpr std::string_view name = "RequestId";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{required("id", &orlix::shell::RequestId::id)};
};

namespace orlix::shell {
namespace {

error::Error invalid(std::string_view what) { return error::Error::validation("invalid bridge message: " + std::string(what)); }

}  // namespace

Result<BridgeRequest> parse_bridge_request(std::string_view text) {
  auto value = json::parse_value(text);
  if (!value) {
    // The reader's own text, so a repeated key reads as the record readers of the arguments would say it.
    const auto* reading = value.error().json_error();
    return invalid(reading != nullptr ? reading->to_string() : "not JSON");
  }
  if (!value->is_object()) return invalid("not an object");
  auto id = value->find("id");
  // Refuses a missing id as well as -1, 1.5 or "1".
  if (id == value->end() || !id->is_number_unsigned()) return invalid("\"id\" must be a whole non-negative number");
  auto cmd = value->find("cmd");
  if (cmd == value->end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return invalid("\"cmd\" must be a non-empty text");
  }
  // Arguments start as an empty object, so a command sees {} when "args" is absent or null.
  BridgeRequest request{.id = id->get<std::uint64_t>(), .cmd = cmd->get<std::string>(), .args = json::Value::object()};
  if (auto args = value->find("args"); args != value->end() && !args->is_null()) {
    if (!args->is_object()) return invalid("\"args\" must be an object");
    request.args = std::move(*args);
  }
  return request;
}

std::optional<std::uint64_t> bridge_request_id(std::string_view text) {
  // Read as a record, which skips the other members: a request refused for a repeated key inside its
  // arguments still gets its answer.
  auto request = json::from_text<RequestId>(text);
  if (!request) return std::nullopt;
  return request->id;
}

// For id 7, a success with an empty body ends in settle(7,true,null); and a failure with body no
// in settle(7,false,"no");
std::string bridge_reply_script(std::uint64_t id, const commands::Response& response) {
  std::string script = "window.__ORLIX_BRIDGE__.settle(";
  json::write_u64(script, id);
  if (response.ok) {
    script += ",true,";
    // A success body is inserted as it is, so it must already be JSON; a failure body is plain
    // text and gets quoted below.
    script += response.body.empty() ? "null" : response.body;
  } else {
    script += ",false,";
    json::write_string(script, response.body);
  }
  script += ");";
  return script;
}

// The && test makes the script do nothing in a page that has no bridge object. The payload is
// inserted unquoted and must be non-empty JSON, while the event name is written as a string.
std::string bridge_event_script(std::string_view event, std::string_view payload_json) {
  std::string script = "window.__ORLIX_BRIDGE__&&window.__ORLIX_BRIDGE__.emit(";
  json::write_string(script, event);
  script += ',';
  script += payload_json;
  script += ");";
  return script;
}

}  // namespace orlix::shell
