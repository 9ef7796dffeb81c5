// The fixed parts of meeting-transcript cleanup: the prompt that asks the model to clean one chunk, the sizes
// that decide whether and how a transcript is sent, and the splitting into chunks.
//   for (const std::string& chunk : transcript_cleanup::split_into_chunks(local_text, kCleanupChunkLimit)) ...
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlix::ai {

// The instruction in front of each chunk; it ends with a blank line, and the chunk follows it directly.
inline constexpr std::string_view TRANSCRIPT_CLEANUP_PROMPT =
    "Clean up this meeting transcript. Remove filler words (um, uh, like, you know, en fait, tu vois, genre, "
    "basically), fix punctuation and capitalization, add proper sentence breaks. Keep all content and meaning "
    "intact. Do not summarize or rephrase. Output only the cleaned transcript, nothing else.\n\n";

// Locally cleaned transcripts shorter than this many bytes are not sent to the model.
inline constexpr std::size_t kCleanupMinimumBytes = 500;
// The byte limit of one chunk sent to the model.
inline constexpr std::size_t kCleanupChunkLimit = 2000;
// Chunks cleaned concurrently at most.
inline constexpr std::size_t kCleanupGroupSize = 3;

namespace transcript_cleanup {

// The text cut into chunks of at most `limit` bytes, in text order, never inside a character. Paragraphs
// (separated by "\n\n") are packed together, trimmed, while they fit; a longer paragraph is cut at ". " into
// sentences (each keeping ". " after it, so a final "." becomes ".."), and a sentence still too long into
// runs of whole characters. A text of at most `limit` bytes, or one holding only white space, comes back as
// its single chunk, unchanged. Never empty.
std::vector<std::string> split_into_chunks(std::string_view text, std::size_t limit);

}  // namespace transcript_cleanup
}  // namespace orlix::ai
