// Meeting-transcript cleanup before summarising: local filler removal always, then, for a text of at least
// kCleanupMinimumBytes, a language-model rewrite chunk by chunk (at most kCleanupGroupSize chunks in flight).
// The model pass only improves the text: when any chunk fails, the locally cleaned text is used.
//   std::string cleaned = TranscriptCleaner::cleanup_smart(client, raw_transcript);
// Calls block the calling thread for every request. Chunk requests run on detached threads, each holding its
// own reference to the client; a request still running when the cleanup gives up finishes on its own and its
// text is dropped.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "orlix/ai/gemini.h"
#include "orlix/core/result.h"

namespace orlix::ai {

class TranscriptCleaner {
 public:
  // The transcript without fillers, then rewritten by the model when long enough: one request for one chunk,
  // otherwise groups of up to three concurrent requests, a group starting only once the previous one fully
  // succeeded; the cleaned chunks joined by "\n\n" in chunk order. Never fails: the first failing chunk (in
  // chunk order) ends the model pass with the warning "TranscriptCleaner LLM pass failed, using local only: {}"
  // and the locally cleaned text.
  static std::string cleanup_smart(const std::shared_ptr<const GeminiClient>& client, std::string_view raw_transcript);

  // The model's text for one chunk (TRANSCRIPT_CLEANUP_PROMPT followed by the chunk; temperature 0.1, 4096
  // output tokens), as it comes: neither trimmed nor compared with the chunk. Fails with the client's error.
  static Result<std::string> llm_clean_chunk(const GeminiClient& client, std::string_view chunk);
};

}  // namespace orlix::ai
