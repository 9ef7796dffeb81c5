// The task proposals a user kept for a note, turned into approved tasks linked to the note, after which the
// note's stored proposals ("taskProposals" of its metadata) are cleared.
//   auto created = tasks::approve_task_proposals(conn, clock, scope, {.note_id = 7, .proposals = kept});
// Blocks on the database: call from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/tasks/task.h"
#include "records/task_proposal_input.h"
#include "tasks/task_failure.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {

struct ProposalApproval {
  std::int64_t note_id = 0;
  std::vector<records::TaskProposalInput> proposals;
  std::optional<std::int64_t> project_id;
};

// The stored tasks, in proposal order. Fails with "Note not found" (the note is not the owner's), "Project not
// found", a task error's text ("Validation error: Title cannot be empty" for a blank text) or the shared
// error's text. The tasks and their reminder steps run in one transaction: any failure creates no task and
// leaves the note's proposals as they were. The proposals are then cleared under the note-content lock; that
// write is best effort, but a note that can no longer be read fails the call (its tasks stay).
TaskRoomResult<std::vector<task::Model>> approve_task_proposals(db::Connection& conn, const time::Clock& clock,
                                                                const TaskScope& scope,
                                                                const ProposalApproval& approval);

}  // namespace orlix::tasks
