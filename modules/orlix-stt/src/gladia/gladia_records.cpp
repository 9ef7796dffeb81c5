/*
 * Decodes Gladia's JSON into typed records and handles the fields whose shape varies. The read
 * functions convert a whole body, while the codecs take one value from a json::Reader, consume it
 * entirely, then clear the output before looking at its shape. An unexpected shape leaves the
 * field empty; unreadable JSON, or a list item that does not convert, fails the read.
 */
#include "orlix/stt/gladia/gladia_records.h"

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"

namespace orlix::stt::gladia {

namespace {

// The list keys of the object form, in the order they are looked up.
constexpr std::string_view kListKeys[] = {"results", "entity", "entries"};

template <class Item>
bool read_lenient_list(json::Reader& r, std::optional<std::vector<Item>>& out) {
  json::Value value;
  if (!r.read_any_keeping_last(value)) return false;
  out.reset();
  const json::Value* array = nullptr;
  if (value.is_array()) {
    array = &value;
  } else if (value.is_object()) {
    // Any object counts as a list, empty unless a key supplies an array, whereas null or a scalar
    // leaves nullopt.
    out.emplace();
    for (std::string_view key : kListKeys) {
      const auto found = value.find(key);
      if (found == value.end()) continue;
      if (found->is_array()) array = &*found;
      // The first key present decides, even when its value is not an array: {"results": null,
      // "entity": [...]} gives an empty list.
      break;
    }
  }
  if (array == nullptr) return true;
  auto items = json::from_value<std::vector<Item>>(*array);
  if (!items) {
    const json::JsonError* e = items.error().json_error();
    return r.fail_value(e != nullptr ? e->message : items.error().to_string());
  }
  out = std::move(*items);
  return true;
}

}  // namespace

bool LenientListCodec::read(json::Reader& r, std::optional<std::vector<SentimentResult>>& out) {
  return read_lenient_list(r, out);
}
bool LenientListCodec::read(json::Reader& r, std::optional<std::vector<EntityResult>>& out) {
  return read_lenient_list(r, out);
}
bool LenientListCodec::read(json::Reader& r, std::optional<std::vector<ChapterResult>>& out) {
  return read_lenient_list(r, out);
}

bool SummaryCodec::read(json::Reader& r, std::optional<std::string>& out) {
  json::Value value;
  if (!r.read_any_keeping_last(value)) return false;
  out.reset();
  if (!value.is_object()) return true;
  if (const auto summary = value.find("summary"); summary != value.end() && summary->is_string()) {
    out = summary->get<std::string>();
    return true;
  }
  const auto results = value.find("results");
  if (results == value.end()) return true;
  // A results value that is not a string is kept as its JSON text; an empty string leaves the
  // summary unset.
  std::string text = results->is_string() ? results->get<std::string>() : json::json_value_to_string(*results);
  if (!text.empty()) out = std::move(text);
  return true;
}

Result<UploadResponse> read_upload_response(std::string_view body) { return json::from_text<UploadResponse>(body); }

Result<TranscriptionResponse> read_transcription_response(std::string_view body) {
  return json::from_text<TranscriptionResponse>(body);
}

Result<PollResponse> read_poll_response(std::string_view body) { return json::from_text<PollResponse>(body); }

}  // namespace orlix::stt::gladia
