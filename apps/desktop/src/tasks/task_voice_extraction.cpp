/*
 * Turns spoken text into task proposals, asking the cloud first and using the local quick
 * extractor when that gives nothing usable. Cloud failures are not returned to the caller: they
 * are logged and lead to the fallback, so the result is always a list, possibly empty. Both routes
 * end in the same proposal type.
 */
#include "tasks/task_voice_extraction.h"

#include <optional>
#include <string>
#include <utility>

#include "orlix/ai/task_extractor.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/record.h"
#include "tasks/spoken_request_extraction.h"
#include "tasks/tasks_log_target.h"

namespace orlix::tasks {
namespace {

// The backend's reply to the request; none when it may not be asked or the call fails.
std::optional<cloud::CloudExtractResult> cloud_extraction(const app::AppState& state, std::string_view text,
                                                          std::stop_token stop) {
  // The outer optional is empty when no request was made, which passes without a log line; an
  // error inside it means the request failed, which is logged. The caller treats both alike.
  auto asked = extract_spoken_request(state, text, "task_voice", stop);
  if (!asked) return std::nullopt;
  if (!*asked) {
    log::warn(kTasksTarget, "Cloud task voice extraction failed; using fallback extractor source=cloud_task_voice "
                            "error={}",
              log::untrusted(asked->error().to_string()));
    return std::nullopt;
  }
  return std::move(**asked);
}

}  // namespace

std::vector<ai::ExtractedTaskProposal> quick_task_proposals(const time::Clock& clock, std::string_view text) {
  std::vector<ai::ExtractedTaskProposal> proposals;
  // Taken by non-const reference so that the text and assignee can be moved out of the extractor's
  // results.
  for (ai::ExtractedTask& task : ai::TaskExtractor(clock).extract_quick(text)) {
    proposals.push_back({.text = std::move(task.text),
                         .assignee = std::move(task.assignee),
                         .due_date = task.due_date ? std::optional(time::format_date(*task.due_date)) : std::nullopt,
                         .priority = std::string(json::enum_name(task.priority)),
                         .confidence = task.confidence,
                         .source = std::string(kQuickExtractorSource)});
  }
  return proposals;
}

std::vector<ai::ExtractedTaskProposal> extract_task_proposals(const app::AppState& state, std::string_view text,
                                                              std::stop_token stop) {
  const std::string_view trimmed = text::trim_white_space(text);
  // Blank speech ends here, before any cloud request is made.
  if (trimmed.empty()) return {};
  if (auto reply = cloud_extraction(state, trimmed, stop)) {
    auto proposals = ai::cloud_tasks_to_proposals(reply->action_items);
    const std::string_view content_type = json::enum_name(reply->content_type);
    // Two items are used whatever the content type. No items with type Task is accepted as a real
    // "nothing to do" and returns an empty list. No items with another type falls through to the
    // quick extractor.
    if (!proposals.empty() || reply->content_type == ai::NoteContentType::Task) {
      log::info(kTasksTarget,
                "Extracted task voice items from specialized cloud prompt source=cloud_task_voice content_type={} "
                "items={}",
                content_type, proposals.size());
      return proposals;
    }
    log::debug(kTasksTarget,
               "Cloud task voice extraction returned no actionable items; using fallback source=cloud_task_voice "
               "content_type={}",
               content_type);
  }
  // Reached when the cloud was not asked, when it failed, or when its reply held no items and was
  // not typed as a task.
  return quick_task_proposals(state.clock(), trimmed);
}

}  // namespace orlix::tasks
