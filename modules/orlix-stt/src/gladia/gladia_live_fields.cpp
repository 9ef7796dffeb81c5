/*
 * Finds the final transcript in Gladia's JSON replies and works out the grace delay before a stop.
 * Both extractors follow fixed paths and give nothing when a step is missing or of another type,
 * so the caller can go on to its next source. A live job's reply is rewrapped in the shape of a
 * post-final message, so that one function holds the order of preference for both.
 */
#include "orlix/stt/gladia/gladia_live_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::stt::gladia {

namespace {

constexpr std::chrono::milliseconds kDefaultGrace{300};
constexpr std::uint64_t kMaxGraceMs = 2000;

// The value at `pointer`, walking objects only; null when any step is missing or not an object.
const json::Value* resolve(const json::Value& root, std::string_view pointer) {
  // A json_pointer gives out its last key only, so the keys come back to front and each is
  // inserted at the head.
  std::vector<std::string> keys;
  for (auto rest = nlohmann::json::json_pointer(std::string(pointer)); !rest.empty(); rest.pop_back()) {
    keys.insert(keys.begin(), rest.back());
  }
  const json::Value* at = &root;
  for (const auto& key : keys) {
    if (!at->is_object()) return nullptr;
    const auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

// The trimmed text of a string value that is not blank.
std::optional<std::string> non_blank_text(const json::Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> extract_post_final_transcript_text(const json::Value& message) {
  if (auto full = non_blank_text(resolve(message, "/data/transcription/full_transcript"))) return full;
  if (auto text = non_blank_text(resolve(message, "/data/transcription/text"))) return text;
  const json::Value* utterances = resolve(message, "/data/transcription/utterances");
  if (utterances == nullptr || !utterances->is_array()) return std::nullopt;
  std::string joined;
  // Utterances without usable text are skipped: " Hi ", "" and "there" give "Hi there".
  for (const auto& utterance : *utterances) {
    if (!utterance.is_object()) continue;
    const auto text = utterance.find("text");
    if (text == utterance.end()) continue;
    auto kept = non_blank_text(&*text);
    if (!kept) continue;
    if (!joined.empty()) joined += ' ';
    joined += *kept;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

std::optional<std::string> extract_live_job_final_text(const json::Value& reply) {
  // A place that is present but holds no usable text does not end the search.
  for (std::string_view place : {"/result/transcription", "/transcription"}) {
    const json::Value* found = resolve(reply, place);
    if (found == nullptr) continue;
    json::Value message = json::Value::object();
    message["data"]["transcription"] = *found;
    if (auto text = extract_post_final_transcript_text(message)) return text;
  }
  return std::nullopt;
}

std::chrono::milliseconds live_stop_grace_from_text(std::optional<std::string_view> value) {
  if (!value || !text::utf8::is_valid(*value)) return kDefaultGrace;
  std::string_view digits = text::trim_white_space(*value);
  // std::from_chars takes no plus sign, so one is removed; the next check then refuses "++5".
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return kDefaultGrace;
  std::uint64_t ms = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  // Trailing characters ("300ms") and a number too large for 64 bits give the default, while
  // "5000" is cut to 2000. "0" stays 0 and turns the wait off.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return kDefaultGrace;
  return std::chrono::milliseconds(std::min(ms, kMaxGraceMs));
}

std::chrono::milliseconds resolve_live_stop_grace_delay() {
  const char* value = std::getenv("GLADIA_LIVE_STOP_GRACE_MS");
  if (value == nullptr) return live_stop_grace_from_text(std::nullopt);
  return live_stop_grace_from_text(std::string_view(value));
}

}  // namespace orlix::stt::gladia
