/*
 * Turns the action items of a dictation's extraction into proposals on the note, and into tasks
 * when a policy allows it. apply_dictation_task_proposals runs the whole step: it settles the
 * project first, gathers the policy's three signals, fills the proposals, then lets
 * decide_auto_sync choose. Only a positive decision reaches create_tasks, which needs the project
 * settled before. Failures of the setting, the project or the task store are logged and leave a
 * usable outcome, so the caller has no error to handle.
 */
#include "dictation/dictation_task_proposals.h"

#include <array>
#include <set>

#include <nlohmann/json.hpp>

#include "dictation/dictation_failure.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_presets.h"
#include "records/task_parsers.h"
#include "records/text_helpers.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/expected.h"
#include "orlix/core/log.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/db/repository/settings.h"
#include "orlix/json/record.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::dictation {
namespace {

// Phrases must be in lower case, since they are searched in a lower-cased transcript. The array
// size must equal the number of phrases: a spare slot would be an empty view, which find() matches
// in every transcript.
constexpr std::array<std::string_view, 22> kTaskRequestPhrases = {
    "create task",        "create tasks",           "add task",
    "add tasks",          "add to task list",       "add to tasks",
    "convert to tasks",   "turn this into tasks",   "sync tasks",
    "crée une tâche",     "crée des tâches",        "creer une tache",
    "creer des taches",   "ajoute une tâche",       "ajoute des tâches",
    "ajoute dans mes tâches", "ajoute a mes taches", "transforme en tâches",
    "transforme en taches", "convertis en tâches",  "convertis en taches",
    "synchronise les tâches"};

// A missing text becomes JSON null, so the keys "dueDate" and "assignee" are present for every
// item.
json::Value text_or_null(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

std::string_view priority_name(ai::ActionItemPriority priority) { return json::enum_name(priority); }

// The two priority enums are bridged by name, not by number, so their orders may differ. A name
// the task side does not know becomes Medium.
tasks::TaskPriority task_priority(ai::ActionItemPriority priority) {
  return tasks::parse_priority(priority_name(priority)).value_or(tasks::TaskPriority::Medium);
}

// The common shape of an action item and a proposal; a proposal gets its "confidence" on top.
json::Value action_item_value(const ai::ActionItem& item) {
  return json::Value{{"text", item.text},
                     {"dueDate", text_or_null(item.due_date)},
                     {"priority", priority_name(item.priority)},
                     {"assignee", text_or_null(item.assignee)}};
}

// The note's project: its own, else the hinted one, linked now.
std::optional<std::int64_t> link_project(db::Connection& conn, const DictationTaskInput& input,
                                         const time::Clock& clock) {
  // A project the note already has wins: the hint is then not looked up and nothing is written.
  if (input.current_project_id) return input.current_project_id;
  if (!input.project_hint) return std::nullopt;
  auto found = db::ProjectRepository(clock).find_by_name(conn, input.user_id, input.owner_key, *input.project_hint);
  if (!found) {
    log::warn(kDictationTarget, "Project lookup failed for dictation note {} (hint='{}'): {}", input.note_id,
              log::untrusted(*input.project_hint), found.error().to_string());
    return std::nullopt;
  }
  // The lookup succeeded but no project matches the hint. This is an ordinary result, so it is not
  // logged, and the tasks get no project.
  if (!*found) return std::nullopt;
  // The project counts as the note's for the tasks made from it even when the link cannot be written.
  if (auto linked = db::NoteRepository(clock).set_project(conn, input.owner_key, input.note_id, (*found)->id);
      !linked) {
    log::warn(kDictationTarget, "Failed to link dictation note {} to project {}: {}", input.note_id, (*found)->id,
              linked.error().to_string());
  }
  return (*found)->id;
}

// A setting that is absent or cannot be read counts as off, so a database error cannot turn the
// sync on by itself; a spoken request or a long meeting still can.
bool auto_sync_enabled(db::Connection& conn, std::int64_t note_id) {
  auto stored = db::SettingsRepository().get(conn, kAutoSyncTaskProposalsKey);
  if (!stored) {
    log::warn(kDictationTarget, "Failed to load {} setting for note {}: {}", kAutoSyncTaskProposalsKey, note_id,
              stored.error().to_string());
    return false;
  }
  return *stored && parse_bool_setting(**stored, false);
}

// The record of where a task came from and what was known about it. "needsReview" is true only
// when both the due date and the assignee are missing: an item with an assignee but no date gets
// false. `has_due_date` speaks of the parsed date, not of the model's text.
std::string action_payload(const DictationTaskInput& input, const ai::ActionItem& item, bool project_resolved,
                           bool has_due_date) {
  const bool has_assignee = item.assignee && !text::is_blank(*item.assignee);
  const json::Value payload{{"source", "dictation_auto_sync"},
                            {"note", input.note_id},
                            {"projectHint", text_or_null(input.project_hint)},
                            {"flags",
                             {{"priority", priority_name(item.priority)},
                              {"projectResolved", project_resolved},
                              {"hasDueDate", has_due_date},
                              {"hasAssignee", has_assignee},
                              {"needsReview", !has_due_date && !has_assignee}}}};
  return json::json_value_to_string(payload);
}

// A due date that does not parse gives a task without one rather than a failure. The proposal
// still shows the text as the model wrote it.
std::optional<time::Date> due_date_of(const ai::ActionItem& item) {
  if (!item.due_date) return std::nullopt;
  auto date = time::parse_date(*item.due_date);
  if (!date) return std::nullopt;
  return *date;
}

// The number of tasks created; tasks created before a failure stay.
DictationResult<std::uint64_t> create_tasks(db::Connection& conn, const DictationTaskInput& input,
                                            std::optional<std::int64_t> project_id, const time::Clock& clock) {
  const tasks::TaskRepository repo(clock);
  auto existing = repo.list_for_note(conn, input.owner_key, input.user_id, input.note_id);
  if (!existing) {
    return DictationFailure(DictationFailureKind::Store, "Failed to load existing tasks: ", existing.error());
  }
  // Starts with the keys of the note's present tasks and grows with each item accepted, so one set
  // catches repeats of stored tasks and repeats within the extraction.
  std::set<std::string> seen;
  for (const auto& task : *existing) seen.insert(normalize_task_title_for_dedupe(task.title));

  std::uint64_t created = 0;
  for (const auto& item : input.action_items) {
    // What the model wrote is cut to what every device takes, never refused.
    const std::string title(text::utf8::first_chars(text::trim_white_space(item.text), tasks::kMaxTaskTitleChars));
    if (title.empty()) continue;
    // The key is made from the cut title, so two items that differ only beyond kMaxTaskTitleChars
    // count as one.
    std::string key = normalize_task_title_for_dedupe(title);
    // insert() reports false in `second` when the key was there already; the first item with a
    // title wins.
    if (key.empty() || !seen.insert(std::move(key)).second) continue;
    const auto due = due_date_of(item);
    tasks::NewTask task{.title = title,
                        .note_id = input.note_id,
                        .project_id = project_id,
                        .assignee = item.assignee,
                        .action_payload = action_payload(input, item, project_id.has_value(), due.has_value()),
                        .source_text = title,
                        .due_date = due,
                        .priority = task_priority(item.priority),
                        .review_status = tasks::TaskReviewStatus::Approved,
                        .action_type = tasks::TaskActionType::Task};
    auto stored = repo.create_with_owner(conn, task, input.owner_key, input.user_id);
    // The first failed write ends the loop, and the items after it are not tried.
    if (!stored) {
      return DictationFailure(DictationFailureKind::Store, "Failed to create task from proposal: ", stored.error());
    }
    ++created;
  }
  return created;
}

struct AutoSyncDecision {
  std::string_view reason;
  bool sync_now = false;
};

// The order decides which reason is recorded when several policies hold: a spoken request during a
// long meeting gives "explicit_request". Without items nothing is synced, and the reason only
// tells whether the setting is on.
AutoSyncDecision decide_auto_sync(const DictationTaskOutcome& policy, bool has_items) {
  if (!has_items) return {policy.enabled ? "manual_review" : "disabled", false};
  if (policy.requested) return {"explicit_request", true};
  if (policy.long_meeting_eligible) return {"long_meeting", true};
  if (policy.enabled) return {"legacy_setting", true};
  return {"disabled", false};
}

}  // namespace

bool transcript_requests_task_auto_sync(std::string_view transcript) {
  const std::string lowered = text::to_ascii_lowercase(transcript);
  for (std::string_view phrase : kTaskRequestPhrases) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

// "  Call   BOB " gives "call bob". Letters outside ASCII keep their case, so "Étude" and "étude"
// have different keys. A blank title gives an empty key, which create_tasks skips.
std::string normalize_task_title_for_dedupe(std::string_view title) {
  std::string joined;
  for (std::string_view word : records::whitespace_words(title)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  return text::to_ascii_lowercase(joined);
}

DictationTaskOutcome apply_dictation_task_proposals(db::Connection& conn, const DictationTaskInput& input,
                                                    const time::Clock& clock) {
  DictationTaskOutcome out{.action_items = json::Value::array(), .proposals = json::Value::array()};
  // Done even when there are no action items: the link to the project matters to the note itself.
  out.linked_project_id = link_project(conn, input, clock);
  out.enabled = auto_sync_enabled(conn, input.note_id);
  out.requested = transcript_requests_task_auto_sync(input.transcript);
  // The limit is inclusive: a meeting of 600000 ms qualifies, one of 599999 ms does not.
  out.long_meeting_eligible = input.content_type == ai::NoteContentType::Meeting &&
                              input.recording_duration_ms >= kLongMeetingMinDurationMs;
  for (const auto& item : input.action_items) {
    out.action_items.push_back(action_item_value(item));
    json::Value proposal = action_item_value(item);
    proposal["confidence"] = nullptr;
    out.proposals.push_back(std::move(proposal));
  }

  const AutoSyncDecision decision = decide_auto_sync(out, !input.action_items.empty());
  out.reason = decision.reason;
  if (!decision.sync_now) return out;

  auto created = create_tasks(conn, input, out.linked_project_id, clock);
  if (!created) {
    log::warn(kDictationTarget, "Auto-sync task proposals failed for note {}: {}. Keeping proposals for manual review.",
              input.note_id, log::untrusted(created.error().text()));
    // The proposals are still filled and auto_synced is still false, so the items stay open for
    // review; `reason` keeps the policy that asked for the sync.
    return out;
  }
  out.auto_synced = true;
  out.synced_count = *created;
  // Cleared so that the user is not offered items already handled. That includes items skipped as
  // duplicates, so synced_count may be 0 here with auto_synced true.
  out.proposals = json::Value::array();
  return out;
}

}  // namespace orlix::dictation
