/*
 * Cleans a raw transcript in two passes: local filler removal first, then a language-model pass
 * over chunks of the result. cleanup_smart() returns the local text when it is short or when the
 * model pass fails, so its caller gets a text and not an error. clean_chunks() sends the chunks in
 * groups of concurrent detached tasks, each calling llm_clean_chunk(), and joins the replies in
 * chunk order.
 */
#include "orlix/ai/transcript_cleaner.h"

#include <algorithm>
#include <vector>

#include "detached_task.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/transcript_cleanup.h"
#include "orlix/core/log.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kTranscriptCleanerLogTarget = "orlix_ai::transcript_cleanup";
constexpr float kChunkTemperature = 0.1f;
constexpr std::uint32_t kChunkMaxOutputTokens = 4096;

// The chunks cleaned by the model, joined in chunk order, or the first failure in chunk order.
Result<std::string> clean_chunks(const std::shared_ptr<const GeminiClient>& client,
                                 const std::vector<std::string>& chunks) {
  // A single chunk is cleaned on the calling thread, with no task started.
  if (chunks.size() == 1) return TranscriptCleaner::llm_clean_chunk(*client, chunks.front());

  std::string joined;
  // The next group starts only after every task of this one has succeeded, so one call has at most
  // kCleanupGroupSize requests running.
  for (std::size_t group = 0; group < chunks.size(); group += kCleanupGroupSize) {
    const std::size_t end = std::min(chunks.size(), group + kCleanupGroupSize);
    std::vector<std::shared_ptr<DetachedTaskOutcome<std::string>>> tasks;
    for (std::size_t i = group; i < end; ++i) {
      // The task holds its own reference to the client and its own copy of the chunk, because it
      // can outlive this function when an earlier chunk fails.
      tasks.push_back(start_detached_task<std::string>(
          [client, chunk = chunks[i]] { return TranscriptCleaner::llm_clean_chunk(*client, chunk); }));
    }
    // On a failure the group's other tasks are left to finish on their own; their texts are dropped.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      auto text = tasks[i]->wait();
      if (!text) return text.error();
      // `group + i` is the chunk's index in the whole transcript, so only the very first text goes
      // without a separator.
      if (group + i > 0) joined += "\n\n";
      joined += *text;
    }
  }
  return joined;
}

}  // namespace

std::string TranscriptCleaner::cleanup_smart(const std::shared_ptr<const GeminiClient>& client,
                                             std::string_view raw_transcript) {
  std::string local = processor::remove_fillers_local(raw_transcript);
  // Measured in bytes after the fillers are gone, so a long raw transcript can still fall below
  // the minimum.
  if (local.size() < kCleanupMinimumBytes) return local;

  auto cleaned = clean_chunks(client, transcript_cleanup::split_into_chunks(local, kCleanupChunkLimit));
  if (!cleaned) {
    log::warn(kTranscriptCleanerLogTarget, "TranscriptCleaner LLM pass failed, using local only: {}",
              log::untrusted(cleaned.error().to_string()));
    // One failed chunk discards the model's text for all of them; the result is never a mix of
    // cleaned and uncleaned chunks.
    return local;
  }
  return std::move(*cleaned);
}

Result<std::string> TranscriptCleaner::llm_clean_chunk(const GeminiClient& client, std::string_view chunk) {
  std::string prompt(TRANSCRIPT_CLEANUP_PROMPT);
  prompt += chunk;
  return client.generate_text_with_options(prompt, kChunkTemperature, kChunkMaxOutputTokens);
}

}  // namespace orlix::ai
