/*
 * Checks speaker ids and names, edits the name map inside a note's metadata text, and puts the
 * names into a transcript. with_speaker_name() does not validate its arguments, so ids and names
 * should first pass through the two checked_ functions, whose trimmed results it expects. Refusals
 * share one failure kind and differ in their text.
 */
#include "enrichment/speaker_names.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::enrichment {
namespace {

EnrichmentFailure refused(std::string text) {
  return EnrichmentFailure(EnrichmentFailureKind::InvalidInput, std::move(text));
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

EnrichmentResult<std::string> checked_speaker_id(std::string_view id) {
  const std::string_view trimmed = text::trim_white_space(id);
  // all_of is true for an empty range, which is why emptiness is tested separately below. Accepted
  // ids are ASCII, so the byte length equals the number of digits.
  const bool digits = std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (trimmed.empty() || trimmed.size() > kMaxSpeakerIdLength || !digits) {
    return refused("Speaker id is invalid.");
  }
  return std::string(trimmed);
}

EnrichmentResult<std::string> checked_speaker_name(std::string_view name) {
  const std::string_view trimmed = text::trim_white_space(name);
  std::size_t characters = 0;
  bool control = false;
  // Counts decoded characters, so 80 accented letters pass although they take more than 80 bytes.
  // The control test is gathered over the whole name in the same loop.
  for (std::size_t pos = 0; pos < trimmed.size(); ++characters) control |= is_control(text::utf8::next(trimmed, pos));
  if (control || characters > kMaxSpeakerNameLength) return refused("Speaker name must be 80 characters or fewer.");
  return std::string(trimmed);
}

EnrichmentResult<std::string> with_speaker_name(const std::optional<std::string>& metadata, const std::string& id,
                                               const std::string& name) {
  json::Value object = json::Value::object();
  if (metadata) {
    auto parsed = json::parse_value(*metadata);
    // A key written twice is still JSON, whose last value counts: the note's other keys must stay.
    if (!parsed) parsed = json::parse_value_keeping_last(*metadata);
    if (parsed) {
      if (!parsed->is_object()) return refused("Note metadata is not an object");
      object = std::move(*parsed);
    }
  }
  if (!object.contains("speakerNames")) object["speakerNames"] = json::Value::object();
  json::Value& names = object["speakerNames"];
  if (!names.is_object()) return refused("speakerNames metadata is not an object");
  // The limit applies to new ids only: with 64 names stored, renaming one of them still works.
  if (!names.contains(id) && names.size() >= kMaxSpeakerNames) {
    return refused("This note already has the maximum number of speaker names.");
  }
  if (name.empty()) {
    // Erasing an id that is not there changes nothing. Removing the last name leaves an empty
    // "speakerNames" object behind.
    names.erase(id);
  } else {
    names[id] = name;
  }
  return json::json_value_to_string(object);
}

namespace meeting {

std::string apply_speaker_names(std::string_view text, const std::map<std::string, std::string>& names) {
  if (names.empty()) return std::string(text);
  constexpr std::string_view kPrefix = "Speaker ";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The line keeps its line feed, so it is never empty and each turn of the loop shortens
    // `text`. A last line without a line feed is taken whole.
    const std::string_view line = end == std::string_view::npos ? text : text.substr(0, end + 1);
    text.remove_prefix(line.size());
    if (line.starts_with(kPrefix)) {
      const std::string_view rest = line.substr(kPrefix.size());
      const std::size_t colon = rest.find(':');
      if (colon != std::string_view::npos) {
        // With "2" mapped to "Ana", "Speaker 2: hi" gives the label "2" and becomes "Ana: hi"; the
        // colon and all after it are copied unchanged.
        const auto named = names.find(std::string(rest.substr(0, colon)));
        if (named != names.end()) {
          out += named->second;
          out += rest.substr(colon);
          continue;
        }
      }
    }
    out += line;
  }
  return out;
}

}  // namespace meeting
}  // namespace orlix::enrichment
