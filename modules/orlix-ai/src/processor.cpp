/*
 * Turns dictated text into structured results by asking a Gemini model, and adds a passage
 * embedding to the extracted note. A request method builds its prompt, sends it through
 * `create_interaction` with a response schema and reads the reply into one type with
 * `read_structured`. Failures end differently: extraction falls back to the transcript itself, the
 * two operation detectors return a default result, and the selection and debrief methods return
 * the error. The state shared between calls is the cached embedder, which `get_embedder` loads on
 * first use and reaches through `CacheHolder`.
 */
#include "orlix/ai/processor.h"

#include <fmt/chrono.h>

#include <chrono>
#include <exception>

#include "orlix/ai/prompts.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"
#include "placeholder.h"
#include "text_prefix.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kProcessorLogTarget = "orlix_ai::processor";
// Both limits are used by `fallback_extraction` alone; a title or summary from the model is not
// cut to them.
constexpr std::size_t kFallbackTitleChars = 60;
constexpr std::size_t kFallbackSummaryChars = 200;
constexpr std::string_view kExtractionContextSentence =
    "Use the context to identify references to known people, projects, or topics.";
constexpr std::string_view kListContextSentence = "Use the context to resolve list names and item references.";

// `prompt` behind the context sentence and the memory context, or `prompt` alone without a context. The
// sentence stays even when the context renders empty.
std::string with_memory(std::string_view sentence, const MemoryContext* memory, std::string_view prompt) {
  // A null `memory` means that the prompt goes out unchanged. Otherwise the sentence and a blank
  // line come first, then whatever `format_prompt` makes of the prompt.
  if (memory == nullptr) return std::string(prompt);
  return std::string(sentence) + "\n\n" + memory->format_prompt(prompt);
}

// The reply as one T (surrounding white space allowed, nothing else), or the structured-reply provider error.
template <class T>
Result<T> read_structured(const Result<InteractionResult>& reply) {
  // A failed call keeps its own error. Only a reply that arrived but did not parse becomes a
  // structured-reply error, which is built from the reply text as well as the parse error.
  if (!reply) return reply.error();
  auto parsed = json::from_text<T>(reply->text);
  if (!parsed) return gemini::structured_reply_error(parsed.error(), reply->text);
  return std::move(*parsed);
}

// Gives the name used in the completion log line. With no `default` in the switch, compilers can
// warn when a new enumerator has no case; the return after it covers a value outside the
// enumerators.
std::string_view content_type_label(NoteContentType type) {
  switch (type) {
    case NoteContentType::Meeting: return "Meeting";
    case NoteContentType::Workout: return "Workout";
    case NoteContentType::Personal: return "Personal";
    case NoteContentType::Idea: return "Idea";
    case NoteContentType::Task: return "Task";
    case NoteContentType::Journal: return "Journal";
    case NoteContentType::Other: return "Other";
  }
  return "Other";
}

// Marks the embedder cache broken when its holder leaves the lock by an exception.
class CacheHolder {
 public:
  // Takes the lock for the holder's whole life. `broken` is held by reference, so it must outlive
  // the holder.
  CacheHolder(Mutex& mu, bool& broken) ORLIX_ACQUIRE(mu) : lock_(mu), broken_(broken) {}
  ~CacheHolder() ORLIX_RELEASE() {
    // The counts are compared, not tested against zero, so a holder created while another
    // exception is already unwinding does not mark the cache by mistake: 1 at entry and 1 at exit
    // is a normal exit, 1 and then 2 is not. This body runs before `lock_` is destroyed, so the
    // flag is written under the mutex.
    if (std::uncaught_exceptions() > exceptions_at_entry_) broken_ = true;
  }
  CacheHolder(const CacheHolder&) = delete;
  CacheHolder& operator=(const CacheHolder&) = delete;

 private:
  MutexLock lock_;
  bool& broken_;
  int exceptions_at_entry_ = std::uncaught_exceptions();
};

}  // namespace

// Names come in the order of `tags`, with duplicates kept.
std::vector<std::string> ProcessingResult::tag_names() const {
  std::vector<std::string> names;
  names.reserve(tags.size());
  for (const auto& tag : tags) names.push_back(tag.name);
  return names;
}

// Builds a usable note without the model: the title comes from the first line, the summary from
// the start of the whole transcript, so the two may overlap. Fields not set here keep their
// defaults.
ExtractionResult fallback_extraction(std::string_view transcript) {
  ExtractionResult result;
  result.title = std::string(first_chars(first_line(transcript), kFallbackTitleChars));
  // A title is needed even when the first line gives no characters, as with an empty transcript.
  if (result.title.empty()) result.title = "Note vocale";
  result.summary = std::string(first_chars(transcript, kFallbackSummaryChars));
  result.content_type = NoteContentType::Other;
  result.sentiment = NoteSentiment::Neutral;
  return result;
}

// The loader is only stored here; `get_embedder` runs it later. `client` must not be null, because
// the methods dereference it without a check.
AiProcessor::AiProcessor(std::shared_ptr<const GeminiClient> client, EmbedderLoader load_embedder,
                         const time::Clock& clock, time::SteadyClock& steady_clock)
    : client_(std::move(client)), load_embedder_(std::move(load_embedder)), clock_(clock),
      steady_clock_(steady_clock) {}

const std::string& AiProcessor::model_name() const { return client_->model(); }

// Looks in the cache, loads with no lock held, then locks again to store. Callers share the one
// cached embedder once it is set.
Result<std::shared_ptr<Embedder>> AiProcessor::get_embedder() const {
  {
    // A broken lock reads as an empty cache here: the load below may still succeed.
    CacheHolder hold(cache_.mu, cache_.broken);
    if (cache_.embedder) return cache_.embedder;
  }
  log::info(kProcessorLogTarget, "Initializing local embedder on first use");
  // Runs between the two lock scopes, so a slow load does not hold up threads that only need the
  // mutex. The price is that two threads arriving together may both load.
  auto loaded = load_embedder_();
  // A failed load leaves the cache as it was, so the next call tries again.
  if (!loaded) return loaded.error();
  CacheHolder hold(cache_.mu, cache_.broken);
  if (cache_.broken) return error::Error::ai_processing("Embedder cache lock poisoned");
  // When two threads have loaded, the first to get here wins; the other drops its own copy and
  // returns the cached one.
  if (!cache_.embedder) cache_.embedder = std::move(*loaded);
  return cache_.embedder;
}

// Has no error to return: a failed request or an unreadable reply is logged and replaced by
// `fallback_extraction`, so callers can't tell the two outcomes apart from the type.
ExtractionResult AiProcessor::extract_with_context_at_date(std::string_view transcript, const MemoryContext* memory,
                                                           std::optional<time::Date> date) const {
  // A given date replaces the clock's local day, so that words such as "tomorrow" in an older
  // recording can be read against the day it was made.
  const time::Date reference = date ? *date : time::local_today(clock_);
  const std::string prompt =
      with_memory(kExtractionContextSentence, memory, prompts::format_extract_at_date(transcript, reference));
  auto schema = json::parse_value(prompts::EXTRACT_RESPONSE_SCHEMA);
  if (!schema) {
    // A compiled-in constant: only a broken build gets here.
    log::error(kProcessorLogTarget, "extract response schema must be valid JSON");
    std::terminate();
  }
  // The schema is parsed anew on each call, so it can be moved into the request.
  auto parsed = read_structured<ExtractionResult>(
      client_->create_interaction(prompt, {.thinking_level = client_->thinking_level(),
                                           .max_output_tokens = client_->max_output_tokens(),
                                           .response_schema = std::move(*schema)}));
  if (!parsed) {
    log::warn(kProcessorLogTarget, "Structured extraction failed, using fallback: {}", log::untrusted(parsed.error().to_string()));
    return fallback_extraction(transcript);
  }
  log::debug(kProcessorLogTarget, "Extraction successful: {} tags, {} action items, workout={}", parsed->tags.size(),
             parsed->action_items.size(), parsed->workout_data.has_value());
  return std::move(*parsed);
}

// Fails only through the embedder or the embedding, since the extraction has its own fallback. If
// no embedder can be had, it returns before any request is sent.
Result<ProcessingResult> AiProcessor::process_with_context_at_date(std::string_view transcript,
                                                                   const MemoryContext* memory,
                                                                   std::optional<time::Date> date) const {
  const auto started = std::chrono::steady_clock::now();
  auto embedder = get_embedder();
  if (!embedder) return embedder.error();
  // The embedding runs first, then the extraction runs whatever the embedding gave.
  auto embedding = (*embedder)->embed_sync(std::string(kPassagePrefix) + std::string(transcript));
  ExtractionResult extraction = extract_with_context_at_date(transcript, memory, date);
  // Checked only after the extraction, whose result is dropped when the embedding failed.
  if (!embedding) return embedding.error();

  ProcessingResult result{std::move(extraction), embedding_to_bytes(*embedding)};
  log::info(kProcessorLogTarget, "AI processing complete in {}: title='{}', {} tags, content_type={}",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started),
            log::untrusted(result.title), result.tags.size(), content_type_label(result.content_type));
  return result;
}

// Passing no date leaves the choice of day to the extraction, which takes the clock's local today.
Result<ProcessingResult> AiProcessor::process_with_context(std::string_view transcript,
                                                           const MemoryContext* memory) const {
  return process_with_context_at_date(transcript, memory, std::nullopt);
}

// Best effort: callers get a result in every case and need no error path.
ListOperationsResult AiProcessor::detect_list_operations(std::string_view transcript,
                                                         std::span<const std::string> list_names,
                                                         std::string_view default_list,
                                                         const MemoryContext* memory) const {
  const std::string prompt =
      with_memory(kListContextSentence, memory, prompts::format_list_operations(transcript, list_names, default_list));
  auto parsed = read_structured<ListOperationsResult>(
      client_->create_interaction(prompt, {.thinking_level = client_->thinking_level(),
                                           .max_output_tokens = client_->max_output_tokens(),
                                           .response_schema = gemini::default_object_schema()}));
  if (!parsed) {
    log::warn(kProcessorLogTarget, "List operations extraction failed: {}", log::untrusted(parsed.error().to_string()));
    // To the caller this looks the same as a default result; only the warning above tells of the
    // failure.
    return {};
  }
  return std::move(*parsed);
}

// Follows the same best-effort rule as `detect_list_operations`: a failure is logged and gives a
// default result.
ProjectOperationsResult AiProcessor::detect_project_operations(std::string_view transcript,
                                                               std::span<const std::string> project_names,
                                                               const MemoryContext* memory) const {
  const time::Date today{std::chrono::floor<std::chrono::days>(clock_.now())};
  std::string prompt = prompts::format_project_operations(transcript, project_names, today);
  // Calls `format_prompt` directly and not through `with_memory`, so no context sentence is put in
  // front here.
  if (memory != nullptr) prompt = memory->format_prompt(prompt);
  auto parsed = read_structured<ProjectOperationsResult>(
      client_->create_interaction(prompt, {.thinking_level = client_->thinking_level(),
                                           .max_output_tokens = client_->max_output_tokens(),
                                           .response_schema = gemini::default_object_schema()}));
  if (!parsed) {
    log::warn(kProcessorLogTarget, "Project operations extraction failed: {}", log::untrusted(parsed.error().to_string()));
    return {};
  }
  log::info(kProcessorLogTarget, "Project operations detected: {} operations, hint: {}", parsed->operations.size(),
            parsed->project_hint ? "Some(\"" + *parsed->project_hint + "\")" : std::string("None"));
  return std::move(*parsed);
}

// Unlike the detectors, hands the error back, so the caller can leave the selection as it was
// instead of replacing it with nothing.
Result<AskModeResult> AiProcessor::transform_selection(std::string_view selected_text,
                                                       std::string_view instruction) const {
  const std::string prompt =
      replace_placeholder(replace_placeholder(prompts::ASK_MODE_PROMPT, "{selected_text}", selected_text),
                          "{instruction}", instruction);
  // Thinking level and token limit are fixed for this request and do not follow the client's
  // settings, which the other requests use.
  auto parsed = read_structured<AskModeResult>(client_->create_interaction(
      prompt, {.thinking_level = "minimal", .max_output_tokens = 2048,
               .response_schema = prompts::ask_mode_json_schema()}));
  if (!parsed) {
    log::warn(kProcessorLogTarget, "Ask Mode transform failed: {}", log::untrusted(parsed.error().to_string()));
    return parsed.error();
  }
  log::info(kProcessorLogTarget, "Ask Mode transform: action='{}', confidence={:.2f}", log::untrusted(parsed->action_applied),
            parsed->confidence);
  return std::move(*parsed);
}

// Sends the transcription without memory context and returns the error on failure, as there is no
// fallback text for a debrief.
Result<DebriefResult> AiProcessor::generate_debrief(std::string_view transcription) const {
  const std::string prompt = replace_placeholder(prompts::DEBRIEF_PROMPT, "{transcription}", transcription);
  auto parsed = read_structured<DebriefResult>(
      client_->create_interaction(prompt, {.thinking_level = client_->thinking_level(),
                                           .max_output_tokens = client_->max_output_tokens(),
                                           .response_schema = gemini::default_object_schema()}));
  if (!parsed) {
    log::warn(kProcessorLogTarget, "Debrief generation failed: {}", log::untrusted(parsed.error().to_string()));
    return parsed.error();
  }
  return std::move(*parsed);
}

}  // namespace orlix::ai
