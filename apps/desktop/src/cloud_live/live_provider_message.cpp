/*
 * Applies one relay message at a time to the reader's result and the live preview, branching on
 * the message's "type". The result carries state between calls: the committed transcript grows or
 * is replaced, while the latest partial follows the newest text. Messages of an unknown type or
 * shape change nothing and still succeed; only an "error" message returns a failure. When the
 * stream ends, best_text chooses what the stop returns.
 */
#include "cloud_live/live_provider_message.h"

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "live_transcript/compose_preview.h"
#include "orlix/core/white_space.h"

namespace orlix::cloud_live {
namespace {

using nlohmann::json;

// The trimmed string at `key` of an object, nothing when it is missing, not a string or blank.
std::optional<std::string> member_text(const json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The value at `pointer` (a fixed, well-formed pointer of this file), resolved through objects only: an array
// or a scalar on the way means no value.
const json* resolve(const json& root, std::string_view pointer) {
  std::vector<std::string> tokens;
  // Walking up through the parents yields the last key first, so "/data/is_final" is collected as
  // is_final, data; the loop below therefore runs in reverse.
  for (json::json_pointer p{std::string(pointer)}; !p.empty(); p = p.parent_pointer()) tokens.push_back(p.back());
  const json* node = &root;
  for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
    if (!node->is_object()) return nullptr;
    const auto it = node->find(*token);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

std::optional<std::string> pointer_text(const json& root, std::string_view pointer) {
  const json* value = resolve(root, pointer);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

void append_committed(std::string& committed, const std::string& text) {
  if (!committed.empty()) committed += ' ';
  committed += text;
}

}  // namespace

std::optional<std::string> LiveReaderResult::best_text() const {
  // The committed text wins even when a newer partial exists; the partial serves only when nothing
  // but white space was committed.
  if (auto committed = text::trim_white_space(final_transcript); !committed.empty()) return std::string(committed);
  if (auto latest = text::trim_white_space(latest_partial); !latest.empty()) return std::string(latest);
  return std::nullopt;
}

Status handle_live_provider_message(const json& message, live_transcript::LivePreview& preview,
                                    std::uint64_t sequence, LiveReaderResult& result) {
  if (!message.is_object()) return {};
  const auto type_it = message.find("type");
  if (type_it == message.end() || !type_it->is_string()) return {};
  const std::string& type = type_it->get_ref<const std::string&>();
  const auto publish = [&](std::string text) { preview.publish_if_current(sequence, std::move(text)); };

  if (type == "error") {
    const auto it = message.find("error");
    return error::Error::transcription(it != message.end() && it->is_string() ? it->get<std::string>()
                                                                               : "Unknown live transcription error");
  }
  // Replaces whatever was committed so far instead of appending, but a missing or blank text
  // leaves the earlier transcript in place.
  if (type == "final") {
    if (auto t = member_text(message, "text")) {
      result.latest_partial = *t;
      result.final_transcript = *t;
      publish(*t);
    }
    return {};
  }
  if (type == "partial") {
    if (auto t = member_text(message, "text")) {
      // The committed transcript stays untouched, so the next partial replaces this one in the
      // preview rather than adding to it.
      result.latest_partial = *t;
      publish(live_transcript::compose_preview(result.final_transcript, *t));
    }
    return {};
  }
  if (type == "transcript") {
    // The utterance text wins whenever its pointer exists, even when it holds no usable string.
    const std::optional<std::string> t = resolve(message, "/data/utterance/text") != nullptr
                                             ? pointer_text(message, "/data/utterance/text")
                                             : pointer_text(message, "/data/transcription/text");
    const json* is_final = resolve(message, "/data/is_final");
    // Only a JSON true commits; a missing flag, the string "true" or the number 1 leaves the text
    // a partial.
    const bool final = is_final != nullptr && is_final->is_boolean() && is_final->get<bool>();
    if (t) {
      result.latest_partial = *t;
      if (final) {
        // Each final utterance is added after a space: "hello" committed, then a final "world",
        // gives "hello world".
        append_committed(result.final_transcript, *t);
        publish(result.final_transcript);
      } else {
        publish(live_transcript::compose_preview(result.final_transcript, *t));
      }
    }
    return {};
  }
  if (type == "post_final_transcript") {
    // Sources are tried in order, the full transcript, the plain text, then the utterances joined
    // by spaces, each only when the one before gave no usable text.
    std::optional<std::string> t = pointer_text(message, "/data/transcription/full_transcript");
    if (!t) t = pointer_text(message, "/data/transcription/text");
    if (!t) {
      std::string joined;
      const json* utterances = resolve(message, "/data/transcription/utterances");
      if (utterances != nullptr && utterances->is_array()) {
        for (const auto& u : *utterances) {
          if (!u.is_object()) continue;
          if (auto piece = member_text(u, "text")) append_committed(joined, *piece);
        }
      }
      if (!joined.empty()) t = std::move(joined);
    }
    if (t) {
      result.latest_partial = *t;
      // A shorter text does not overwrite what was committed: with 40 bytes committed and 25
      // arriving, best_text still returns the 40, though the preview shows the 25. At equal length
      // the new text wins.
      if (t->size() >= result.final_transcript.size()) result.final_transcript = *t;
      publish(*t);
    }
    return {};
  }
  return {};
}

// Judged by type alone, so a final message counts even when its text is blank and the result did
// not change.
bool is_closing_provider_message(const json& message) {
  if (!message.is_object()) return false;
  const auto type = message.find("type");
  return type != message.end() && type->is_string() &&
         (*type == "final" || *type == "post_final_transcript");
}

}  // namespace orlix::cloud_live
