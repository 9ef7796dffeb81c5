/*
 * Builds one note's capture in two parts: a block of action items and key points read from the
 * metadata JSON, and an excerpt of the note's own text. With a question, its terms are searched in
 * a lower-cased copy of the summary or transcript, and a window is cut around the earliest hit;
 * without one, the transcript's beginning serves. The block goes in front of the excerpt and the
 * joined text is cut once more, so a long block takes room from the excerpt. No state is kept
 * between calls.
 */
#include "ask/memory_capture.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ask/match_text.h"
#include "records/text_helpers.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/local_time.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/json/convert.h"

namespace orlix::ask {
namespace {

constexpr std::size_t kMaxQueryTerms = 8;
// A window around a hit is measured in bytes, while the fallback without a hit is measured in
// characters. For valid UTF-8 the window grows to at most 323 bytes at its edges, so with two
// ellipses it stays below kCaptureExcerptChars, and the last cut in memory_capture leaves it whole
// when there is no metadata block.
constexpr std::size_t kExcerptWindowBytes = 320;
constexpr std::size_t kExcerptWindowChars = 320;
constexpr std::size_t kSummarySourceMinBytes = 48;
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kNoExcerpt = "No excerpt available.";

// UTF-8 continuation bytes have the bit pattern 10xxxxxx. "é" is C3 A9, so a cut just before A9
// would split the letter.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// `ts` in the local zone as RFC 3339 with its numeric offset ("+01:00", never "Z").
std::string local_rfc3339(time::Timestamp ts) {
  const time::LocalDateTime local = time::to_local(ts);
  const auto offset_minutes = local.utc_offset.count() / 60;
  // The sign is printed separately, so hours and minutes must come from the absolute value: -210
  // minutes gives 210 / 60 = 3 and 210 % 60 = 30, hence "-03:30".
  const auto magnitude = std::abs(offset_minutes);
  return fmt::format("{}T{}{}{:02}:{:02}", time::format_date(local.date), time::format_time(local.time),
                     offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

// The byte length of the first `chars` code points of `text` (all of it when it is shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  // Each step moves `pos` past one whole code point, so the result never falls inside one: for
  // "été" and 2 characters it is 3 bytes, two for "é" and one for "t".
  for (std::size_t n = 0; n < chars && pos < text.size(); ++n) text::utf8::next(text, pos);
  return pos;
}

// "  - {text}" lines of one metadata list; `line_of` gives an element's text or nothing to skip it.
template <class LineOf>
std::string metadata_lines(const json::Value& metadata, std::string_view key, std::string_view alias,
                           std::string_view heading, LineOf line_of) {
  auto found = metadata.find(std::string(key));
  // The alias is tried only when `key` is absent. A `key` that is present but not an array ends
  // the search with an empty result, even if the alias holds a list.
  if (found == metadata.end()) found = metadata.find(std::string(alias));
  if (found == metadata.end() || !found->is_array()) return {};
  std::string lines;
  for (const auto& element : *found) {
    const std::string* text = line_of(element);
    if (!text) continue;
    if (!lines.empty()) lines += '\n';
    lines += "  - " + *text;
  }
  // The heading is added only once a line exists, so a list whose elements were all skipped leaves
  // no bare heading.
  if (lines.empty()) return {};
  return std::string(heading) + "\n" + lines + "\n";
}

// The action items and key points of the note's metadata, each block ending in a line break.
std::string metadata_block(const std::optional<std::string>& metadata_text) {
  if (!metadata_text) return {};
  auto metadata = json::parse_value_keeping_last(*metadata_text);
  if (!metadata || !metadata->is_object()) return {};
  std::string block = metadata_lines(*metadata, "actionItems", "action_items", "Action items:",
                                     [](const json::Value& item) -> const std::string* {
                                       if (!item.is_object()) return nullptr;
                                       auto text = item.find("text");
                                       if (text == item.end() || !text->is_string()) return nullptr;
                                       // The pointer refers into the parsed metadata, which
                                       // metadata_block keeps alive until both lists have been
                                       // copied into `block`.
                                       return text->get_ptr<const std::string*>();
                                     });
  block += metadata_lines(*metadata, "keyPoints", "key_points", "Key points:",
                          [](const json::Value& item) -> const std::string* {
                            return item.is_string() ? item.get_ptr<const std::string*>() : nullptr;
                          });
  return block;
}

// The window of `source` around the earliest occurrence of a question term, or its start without one.
std::string excerpt_around_terms(std::string_view source, std::string_view question) {
  // Lower-casing may change byte lengths ("İ" grows by one byte), so positions found in `lowered` are
  // clamped to `source` and moved to its character boundaries before anything is cut.
  const std::string lowered = text::to_lowercase(source);
  std::optional<std::size_t> hit;
  std::size_t hit_bytes = 0;
  for (const std::string& term : memory_query_terms(question)) {
    const std::size_t at = lowered.find(term);
    // Every term is tried, and the smallest position wins whatever the order of the terms: a third
    // term found at byte 40 beats a first term found at byte 200.
    if (at != std::string::npos && (!hit || at < *hit)) {
      hit = at;
      hit_bytes = term.size();
    }
  }
  if (!hit) {
    if (text::count_code_points(source) <= kExcerptWindowChars) return std::string(source);
    return trimmed(source.substr(0, prefix_bytes(source, kExcerptWindowChars))) + std::string(kEllipsis);
  }

  // Splits the rest of the window evenly around the term. For a 7-byte term, half is (320 - 7) / 2
  // = 156, so a hit at byte 1000 starts the window at 844 and a hit at byte 100 starts it at 0. A
  // term as long as the window gets no lead-in, which also keeps the unsigned subtraction from
  // wrapping.
  const std::size_t half = hit_bytes >= kExcerptWindowBytes ? 0 : (kExcerptWindowBytes - hit_bytes) / 2;
  std::size_t start = *hit <= half ? 0 : *hit - half;
  // A position from `lowered` can lie past the end of `source`; without the clamp, substr would
  // throw std::out_of_range.
  if (start >= source.size()) {
    start = source.size();
  } else {
    while (start > 0 && is_continuation_byte(source[start])) --start;
  }
  // Computed after `start` has moved back to a character boundary, so the window is measured from
  // the final start. This edge moves forward instead, keeping the last character whole.
  std::size_t end = std::min(start + kExcerptWindowBytes, source.size());
  while (end < source.size() && is_continuation_byte(source[end])) ++end;

  std::string excerpt = trimmed(source.substr(start, end - start));
  if (start > 0) excerpt.insert(0, kEllipsis);
  if (end < source.size()) excerpt += kEllipsis;
  return excerpt;
}

std::string question_excerpt(const db::SearchDocumentRow& document, std::string_view question) {
  const std::string summary = document.summary ? trimmed(*document.summary) : std::string();
  const std::string transcript = trimmed(document.transcription_text);
  // A summary shorter than 48 bytes is passed over for the transcript, but still serves when the
  // transcript is empty.
  const std::string& source =
      summary.size() >= kSummarySourceMinBytes ? summary : (!transcript.empty() ? transcript : summary);
  if (source.empty()) return std::string(kNoExcerpt);
  return excerpt_around_terms(source, question);
}

}  // namespace

std::vector<std::string> memory_query_terms(std::string_view question) {
  std::vector<std::string> terms;
  for (std::string_view token : records::alphanumeric_tokens(question)) {
    const std::string_view piece = text::trim_white_space(token);
    // The length is in bytes, not letters: "de" is dropped, while "où" has 3 bytes and stays.
    // Dropped words do not count towards the limit of kMaxQueryTerms.
    if (piece.size() <= 2) continue;
    terms.push_back(text::to_ascii_lowercase(piece));
    if (terms.size() == kMaxQueryTerms) break;
  }
  return terms;
}

records::MemoryCapture memory_capture(const db::SearchDocumentRow& document, std::optional<std::string_view> question) {
  const std::string block = metadata_block(document.metadata);
  const std::string excerpt = question ? question_excerpt(document, *question)
                                       : truncate_chars(trimmed(document.transcription_text), kCaptureExcerptChars);
  std::string combined;
  if (!text::is_blank(block)) {
    // The block already ends in a line break, so the added one leaves an empty line before
    // "Transcript: ". That label appears only behind a block; an excerpt alone is stored without
    // it.
    combined = text::is_blank(excerpt) ? block : block + "\nTranscript: " + excerpt;
  } else {
    combined = excerpt;
  }

  records::MemoryCapture capture;
  capture.id = document.id;
  capture.title = truncate_chars(trimmed(document.title), kCaptureTitleChars);
  capture.captured_at = local_rfc3339(document.created_at);
  capture.kind = text::to_ascii_lowercase(document.note_type);
  // A blank summary leaves the field unset rather than storing an empty text.
  if (document.summary && !text::is_blank(*document.summary)) {
    capture.summary = truncate_chars(trimmed(*document.summary), kCaptureSummaryChars);
  }
  capture.excerpt = truncate_chars(trimmed(combined), kCaptureExcerptChars);
  return capture;
}

}  // namespace orlix::ask
