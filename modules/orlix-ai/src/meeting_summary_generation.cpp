// The meeting summary on the AI processor: the transcript cleaned, one structured request shaped by the
// template, and the local fallback summary when the request or its reply fails.
#include "orlix/ai/meeting_summary_fallback.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/transcript_cleaner.h"
#include "orlix/ai/transcript_cleanup.h"
#include "orlix/core/log.h"

namespace orlix::ai {
namespace {

constexpr std::string_view kMeetingSummaryGenerationLogTarget = "orlix_ai::processor";

Result<MeetingSummaryResult> request_summary(const GeminiClient& client, const std::string& prompt) {
  auto reply = client.create_interaction(prompt, {.thinking_level = client.thinking_level(),
                                                  .max_output_tokens = client.max_output_tokens(),
                                                  .response_schema = gemini::default_object_schema()});
  if (!reply) return reply.error();
  auto parsed = read_meeting_summary_result(reply->text);
  if (!parsed) return gemini::structured_reply_error(parsed.error(), reply->text);
  return std::move(*parsed);
}

}  // namespace

MeetingSummaryResult AiProcessor::generate_meeting_summary(std::string_view transcript,
                                                           std::optional<MeetingTemplateKind> kind) const {
  const MeetingTemplateKind resolved = kind.value_or(MeetingTemplateKind::Generic);
  const std::string cleaned = TranscriptCleaner::cleanup_smart(client_, transcript);
  // A hint from the lengths alone: the cleaner does not say whether its model pass ran.
  const bool llm_pass = transcript.size() >= kCleanupMinimumBytes && cleaned.size() != transcript.size();
  log::info(kMeetingSummaryGenerationLogTarget, "Transcript cleanup: {} chars -> {} chars (kind={}, llm_pass={})", transcript.size(),
            cleaned.size(), resolved.debug_name(), llm_pass);

  auto summary = request_summary(*client_, resolved.format_prompt(cleaned));
  if (!summary) {
    log::warn(kMeetingSummaryGenerationLogTarget, "Meeting summary failed, using fallback: {}", log::untrusted(summary.error().to_string()));
    return meeting_summary_fallback(transcript);
  }
  log::info(kMeetingSummaryGenerationLogTarget, "Meeting summary generated: title='{}', {} participants, {} action items",
            log::untrusted(summary->title), summary->participants.size(), summary->action_items.size());
  return std::move(*summary);
}

}  // namespace orlix::ai
