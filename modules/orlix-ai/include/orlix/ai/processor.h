// The direct AI processor: the language-model client with a lazily loaded local embedder, and the operations
// built on them: structured note extraction with the note's passage embedding, list-operation detection, the
// selection transform, dictation formatting, meeting summaries and post-meeting debriefs.
//   AiProcessor processor(client, [runner] { return Embedder::create(*runner); });
//   auto processed = processor.process_with_context(transcript, &memory);   // extraction + 1536-byte embedding
//   auto lists = processor.detect_list_operations(transcript, list_names, "Inbox", nullptr);
//   KeyboardFormatResult text = processor.format_for_keyboard(dictated);
//   MeetingSummaryResult summary = processor.generate_meeting_summary(transcript, MeetingTemplateKind::Standup);
// Every operation blocks the calling thread (model load, embedding, the network exchange): run them on the
// runtime's blocking pool. One processor is shared by every thread of its holder; only the embedder cache
// changes after construction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/debrief.h"
#include "orlix/ai/embedder.h"
#include "orlix/ai/extraction_result.h"
#include "orlix/ai/gemini.h"
#include "orlix/ai/keyboard_format_result.h"
#include "orlix/ai/list_operations_result.h"
#include "orlix/ai/meeting_summary_result.h"
#include "orlix/ai/meeting_template.h"
#include "orlix/ai/memory_context.h"
#include "orlix/ai/project_operations_result.h"
#include "orlix/core/clock.h"
#include "orlix/core/mutex.h"
#include "orlix/core/result.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::ai {

// An extraction with the note's passage embedding in its stored form (4 little-endian bytes per value).
struct ProcessingResult : ExtractionResult {
  std::vector<std::uint8_t> embedding;

  // Copies of the tags' names, in order.
  std::vector<std::string> tag_names() const;
};

// The selection transform's reply.
struct AskModeResult {
  std::string transformed_text;
  float confidence = 0;
  std::string action_applied;
};

// Loads the processor's embedder; called at most once per successful load, outside any lock.
using EmbedderLoader = std::function<Result<std::shared_ptr<Embedder>>()>;

// The extraction built from the transcript alone: its first line (before a line feed, without a carriage
// return there, untrimmed) cut to 60 characters or "Note vocale" when empty, its first 200 characters as
// summary, content type other, neutral sentiment, nothing else.
ExtractionResult fallback_extraction(std::string_view transcript);

class AiProcessor {
 public:
  // `clock` gives today's local date when an extraction has no reference date; `steady_clock` times the
  // formatting's bounded cleanup call. Both must outlive the processor.
  AiProcessor(std::shared_ptr<const GeminiClient> client, EmbedderLoader load_embedder,
              const time::Clock& clock = time::system_clock(),
              time::SteadyClock& steady_clock = time::system_steady_clock());

  const GeminiClient& client() const { return *client_; }

  // The passage embedding of the transcript, then the structured extraction (which never fails). Fails, before
  // any request, when the embedder cannot be loaded; fails with the embedding's error, after the request has
  // been sent and answered, when the embedding failed. `memory` may be null; `date` absent means today.
  Result<ProcessingResult> process_with_context_at_date(std::string_view transcript, const MemoryContext* memory,
                                                        std::optional<time::Date> date) const;
  Result<ProcessingResult> process_with_context(std::string_view transcript, const MemoryContext* memory) const;

  // The model's extraction, or fallback_extraction() with the warning "Structured extraction failed, using
  // fallback: {}" when the request fails or the reply is not exactly one ExtractionResult.
  ExtractionResult extract_with_context_at_date(std::string_view transcript, const MemoryContext* memory,
                                                std::optional<time::Date> date) const;

  // The processor's one embedder, loaded on first use. Two first calls may both load; the first to store wins
  // and both get it. A load failure stores nothing. "Embedder cache lock poisoned" when the cache's lock was
  // broken while the load ran.
  Result<std::shared_ptr<Embedder>> get_embedder() const;

  // The list operations the model finds in the transcript, as it gives them. Never fails: any failure is the
  // warning "List operations extraction failed: {}" and an empty result with confidence 0.
  ListOperationsResult detect_list_operations(std::string_view transcript, std::span<const std::string> list_names,
                                              std::string_view default_list, const MemoryContext* memory) const;

  // The project operations the model finds in the transcript, given the names of the user's projects; "today"
  // is the UTC date of the processor's clock. Never fails: any failure is the warning "Project operations
  // extraction failed: {}" and the empty result (no operation, no hint, confidence 0).
  ProjectOperationsResult detect_project_operations(std::string_view transcript,
                                                    std::span<const std::string> project_names,
                                                    const MemoryContext* memory) const;

  // Applies a spoken instruction to selected text. Fails, with the warning "Ask Mode transform failed: {}", with
  // the request's error or the reply's reading error; the result is returned as read (nothing clamped).
  Result<AskModeResult> transform_selection(std::string_view selected_text, std::string_view instruction) const;

  // Dictated text made ready for the focused application, in one request ("minimal" thinking, 1024 output
  // tokens, the reply schema). `rules` are cleanup rule ids: "remove_fillers" cleans the transcript locally
  // first; the others are passed to the model. Never fails: when the request or its reply fails, the warning
  // "Keyboard format failed (context), using raw text: {}" and the raw-text result (other, the working text
  // trimmed, confidence 0.5, no hints). When the fidelity guard finds the model dropped too much or invented a
  // list, a cleanup-only text replaces its output (confidence at most 0.65); that text needs a second request
  // only with "fix_grammar" or "smart_punctuation", and a second request not answered within 700 ms of
  // `steady_clock` is abandoned (it finishes on its own) and the model's first text stays. Artefact lines at
  // the end of the model's text are removed, capping the confidence at 0.75.
  KeyboardFormatResult format_for_keyboard_with_context_and_cleanup(
      std::string_view transcript, const std::optional<std::string>& context,
      const std::optional<std::string>& forced_destination, const std::optional<std::string>& tone,
      const std::optional<std::string>& custom_instructions, std::span<const std::string> rules) const;
  // The same with no context, destination, tone, custom instructions or rules.
  KeyboardFormatResult format_for_keyboard(std::string_view transcript) const;

  // The language model the processor's client asks, as configured ("gemini-2.5-flash").
  const std::string& model_name() const;

  // A structured summary of a meeting transcript, shaped by the template `kind` (Generic when absent): the
  // transcript is cleaned (TranscriptCleaner::cleanup_smart), then summarised in one request. Never fails: when
  // the request or its reply fails, the warning "Meeting summary failed, using fallback: {}" and
  // meeting_summary_fallback() of the raw transcript.
  MeetingSummaryResult generate_meeting_summary(std::string_view transcript,
                                                std::optional<MeetingTemplateKind> kind) const;

  // The structured debrief of a spoken post-meeting debrief: DEBRIEF_PROMPT around the transcription, one
  // request with the client's thinking level and output limit. Fails, with the warning "Debrief generation
  // failed, using fallback: {}", with the request's error or the structured-reply error of an answer that is not
  // exactly one DebriefResult; the caller then keeps what it had.
  Result<DebriefResult> generate_debrief(std::string_view transcription) const;

 private:
  // The embedder cache's lock and whether a holder left it by an exception.
  struct EmbedderCache {
    Mutex mu;
    bool broken ORLIX_GUARDED_BY(mu) = false;
    std::shared_ptr<Embedder> embedder ORLIX_GUARDED_BY(mu);
  };

  std::shared_ptr<const GeminiClient> client_;
  EmbedderLoader load_embedder_;
  const time::Clock& clock_;
  time::SteadyClock& steady_clock_;
  mutable EmbedderCache cache_;
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::AskModeResult> {
  using T = ai::AskModeResult;
  static constexpr std::string_view name = "AskModeResult";
  static constexpr auto fields = std::tuple{
      required("transformed_text", &T::transformed_text),
      required("confidence", &T::confidence),
      required("action_applied", &T::action_applied),
  };
};

}  // namespace orlix::json
