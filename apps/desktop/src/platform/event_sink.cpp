#include "platform/event_sink.h"

#include <string>

#include <nlohmann/json.hpp>

#include "orlix/json/writer.h"

namespace orlix::platform {

Status EventSink::emit(std::string_view event, const json::Value& payload) {
  std::string text;
  json::json_value_write_compact(text, payload);
  return emit_json(event, text);
}

}  // namespace orlix::platform
