// The memory capture of one note for the Ask memory snapshot: a short, bounded description of the note (title,
// local capture time, kind, summary) and an excerpt chosen around the words of the question, led by the note's
// own action items and key points.
//   auto capture = ask::memory_capture(document, "invoice to Paris");   // excerpt centred on "invoice" or "paris"
//   auto recent = ask::memory_capture(document, std::nullopt);          // excerpt: the transcript's start
// Texts are cut by characters (code points) with truncate_chars. Pure functions of their inputs and of the
// local time zone; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/command_replies.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::ask {

inline constexpr std::size_t kCaptureTitleChars = 180;
inline constexpr std::size_t kCaptureSummaryChars = 200;
inline constexpr std::size_t kCaptureExcerptChars = 360;

// The first 8 words of the question longer than 2 bytes (runs of Unicode letters and digits), with A-Z
// lower-cased and other letters left as they are; repeats stay.
std::vector<std::string> memory_query_terms(std::string_view question);

// The capture of `document`. With a question (an empty one included) the excerpt is taken around the first
// occurrence of one of its terms in the summary (when at least 48 bytes) or else the transcript; without one it
// is the start of the transcript. Metadata that is not a JSON object is ignored.
records::MemoryCapture memory_capture(const db::SearchDocumentRow& document, std::optional<std::string_view> question);

}  // namespace orlix::ask
