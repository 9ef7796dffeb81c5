// The project and task step of a dictation's background extraction. The note is linked to the project the
// extraction hints at (unless it has one), and its action items stay on the note as proposals for the user to
// review, unless a policy turns them into tasks at once: the user asked for it in the dictation itself, the
// dictation is a meeting of ten minutes or more, or the "dictationAutoSyncTaskProposals" setting is on. Items
// whose title matches a task of the note (or an item before them), by words and ASCII case, are skipped.
// Every failure is logged and absorbed.
//   auto tasks = dictation::apply_dictation_task_proposals(conn, {.transcript = text, ...}, clock);
//   if (tasks.synced_count > 0) fence.emit("tasks-updated");
// Blocks on the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include <nlohmann/json.hpp>

#include "orlix/json/value.h"

namespace orlix::dictation {

inline constexpr std::string_view kAutoSyncTaskProposalsKey = "dictationAutoSyncTaskProposals";
inline constexpr std::int64_t kLongMeetingMinDurationMs = 600'000;

// Whether the transcript, ASCII letters lower-cased, holds an explicit English or French request to make tasks
// ("add to tasks", "ajoute dans mes tâches", ...).
bool transcript_requests_task_auto_sync(std::string_view transcript);

// The title's words joined by one space, ASCII letters lower-cased: the key by which duplicates are found.
std::string normalize_task_title_for_dedupe(std::string_view title);

struct DictationTaskInput {
  std::string_view transcript;
  std::int64_t note_id = 0;
  std::string owner_key;
  std::int64_t user_id = 0;
  std::optional<std::int64_t> current_project_id;  // the note's project when it was read
  std::int64_t recording_duration_ms = 0;
  ai::NoteContentType content_type = ai::NoteContentType::Other;  // after the workout step
  const std::vector<ai::ActionItem>& action_items;
  const std::optional<std::string>& project_hint;
};

// What the step did, as the note's metadata records it.
struct DictationTaskOutcome {
  std::optional<std::int64_t> linked_project_id;  // "projectResolvedId"
  bool enabled = false;                           // "taskAutoSyncEnabled"
  bool requested = false;                         // "taskAutoSyncRequested"
  bool long_meeting_eligible = false;             // "taskAutoSyncLongMeetingEligible"
  std::string reason;                             // "taskAutoSyncReason"
  bool auto_synced = false;                       // the auto-sync ran and succeeded
  std::uint64_t synced_count = 0;                 // "taskProposalsSyncedCount"
  json::Value action_items;                       // "actionItems"
  json::Value proposals;                          // "taskProposals": empty after a successful auto-sync
};

DictationTaskOutcome apply_dictation_task_proposals(db::Connection& conn, const DictationTaskInput& input,
                                                    const time::Clock& clock);

}  // namespace orlix::dictation
