/*
 * Turns the proposals kept for a note into approved tasks, then empties the proposals stored in
 * the note's metadata. The note and project are checked first, all tasks and reminders are created
 * in one transaction, and only after that has succeeded is the note touched. That order means a
 * failed creation leaves the proposals available for another try. The clearing step reads the note
 * afresh under the content lock instead of reusing the row from the first check.
 */
#include "tasks/task_proposal_approval.h"

#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/tasks/service/task_service.h"
#include "records/parsed_text.h"
#include "records/task_parsers.h"
#include "tasks/in_one_transaction.h"
#include "tasks/task_references.h"
#include "tasks/tasks_log_target.h"

namespace orlix::tasks {
namespace {

constexpr std::string_view kNoteNotFound = "Note not found";

// The proposal's text serves as both title and source text. A missing priority and one that
// parse_priority does not accept both give Medium, so an odd priority never stops an approval.
NewTask approved_task(const records::TaskProposalInput& proposal, const ProposalApproval& approval) {
  return NewTask{
      .title = proposal.text,
      .note_id = approval.note_id,
      .project_id = approval.project_id,
      .assignee = proposal.assignee,
      .source_text = proposal.text,
      .due_date = proposal.due_date ? records::date_or_absent(*proposal.due_date) : std::nullopt,
      .priority = proposal.priority ? parse_priority(*proposal.priority).value_or(TaskPriority::Medium)
                                    : TaskPriority::Medium,
      .review_status = TaskReviewStatus::Approved,
      .action_type = TaskActionType::Task,
  };
}

// Only existence matters here; the row is dropped, since its metadata could change before the
// proposals are cleared.
TaskRoomResult<std::monostate> ensure_note_exists(db::Connection& conn, const TaskScope& scope, std::int64_t note_id) {
  auto note = db::NoteRepository().get_by_id(conn, scope.owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return TaskFailure(TaskFailureKind::NotFound, std::string(kNoteNotFound));
  return std::monostate{};
}

TaskRoomResult<std::vector<task::Model>> create_approved_tasks(db::Connection& conn, const time::Clock& clock,
                                                        const TaskScope& scope, const ProposalApproval& approval) {
  // One transaction spans the whole loop: if the third of five proposals is refused, the two tasks
  // already created are rolled back with their reminders. An empty list succeeds with no tasks.
  return in_one_transaction(conn, [&]() -> TaskRoomResult<std::vector<task::Model>> {
    std::vector<task::Model> created;
    created.reserve(approval.proposals.size());
    for (const records::TaskProposalInput& proposal : approval.proposals) {
      auto task = TaskService(clock).create(conn, approved_task(proposal, approval), scope.owner_key, scope.user_id);
      if (!task) return task_failure(task.error());
      if (auto synced = sync_task_reminder(conn, scope.owner_key, *task, scope.user_id, clock); !synced) {
        return synced.error();
      }
      created.push_back(std::move(*task));
    }
    return created;
  });
}

// The metadata text with "taskProposals" emptied when it is an object, in compact form; none when the text is
// not JSON, which is then left as it is.
std::optional<std::string> metadata_without_proposals(std::string_view metadata) {
  auto value = json::parse_value_keeping_last(metadata);
  if (!value) return std::nullopt;
  // Other keys are kept, so {"a":1,"taskProposals":[{"text":"x"}]} becomes
  // {"a":1,"taskProposals":[]}. An object without the key gains an empty array, and a value that
  // is not an object keeps its content.
  if (value->is_object()) (*value)["taskProposals"] = json::Value::array();
  return json::json_value_to_string(*value);
}

// Writes the cleared proposals; a failed write is logged and ignored, as the tasks exist by now.
TaskRoomResult<std::monostate> clear_note_proposals(db::Connection& conn, const TaskScope& scope, std::int64_t note_id) {
  const db::NoteRepository notes;
  // Held from the read to the write. Otherwise another holder of this lock could change the
  // metadata in between, and writing back the whole text would undo that change.
  std::lock_guard content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  auto note = notes.get_by_id(conn, scope.owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return TaskFailure(TaskFailureKind::NotFound, std::string(kNoteNotFound));
  // With no metadata there are no stored proposals, so nothing is written; metadata that cannot be
  // parsed is likewise left alone below.
  if (!(*note)->metadata) return std::monostate{};
  const auto cleared = metadata_without_proposals(*(*note)->metadata);
  if (!cleared) return std::monostate{};
  if (auto written = notes.update_metadata(conn, scope.owner_key, note_id, *cleared); !written) {
    log::warn(kTasksTarget, "Could not clear the approved task proposals of note {}: {}", note_id,
              log::untrusted(written.error().to_string()));
  }
  return std::monostate{};
}

}  // namespace

TaskRoomResult<std::vector<task::Model>> approve_task_proposals(db::Connection& conn, const time::Clock& clock,
                                                         const TaskScope& scope, const ProposalApproval& approval) {
  // A note or project that does not exist ends the call before the transaction is opened.
  if (auto note = ensure_note_exists(conn, scope, approval.note_id); !note) return note.error();
  if (auto project = ensure_project_exists(conn, scope.owner_key, scope.user_id, approval.project_id); !project) {
    return project.error();
  }
  auto created = create_approved_tasks(conn, clock, scope, approval);
  if (!created) return created;
  // The tasks are already committed at this point, so an error returned here does not undo them.
  if (auto cleared = clear_note_proposals(conn, scope, approval.note_id); !cleared) return cleared.error();
  return created;
}

}  // namespace orlix::tasks
