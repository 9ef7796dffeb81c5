/*
 * Builds one project's status from three reads on the caller's connection: the project row, then
 * one page of its tasks, then its newest notes. Each read returns early on failure, so a response
 * is built only when all three succeeded and is never partly filled.
 */
#include "projects/project_status.h"

#include <algorithm>
#include <utility>

#include "orlix/db/repository/projects.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::projects {
namespace {

using Kind = ProjectFailureKind;

constexpr std::uint64_t kTaskPageSize = 200;
constexpr std::uint64_t kRecentNoteCount = 10;

// A task in progress counts as open too, so tasks_pending covers two statuses.
bool is_open(const tasks::task::Model& task) {
  return task.status == tasks::TaskStatus::Pending || task.status == tasks::TaskStatus::InProgress;
}

}  // namespace

ProjectResult<records::ProjectStatusResponse> project_status(db::Connection& conn, const tasks::TaskScope& owner,
                                              std::int64_t project_id) {
  const db::ProjectRepository projects;
  auto project = projects.get_by_id(conn, owner.user_id, owner.owner_key, project_id);
  if (!project) return failure_of(project.error(), Kind::NotFound, Kind::Store);
  // The read worked but gave no row. Stopping here keeps the task and note reads from running for
  // a project the owner does not have.
  if (!*project) return ProjectFailure(Kind::NotFound, "Project not found");

  const tasks::TaskQuery query{.user_id = owner.user_id, .owner_key = owner.owner_key, .project_id = project_id};
  auto page = tasks::TaskRepository().list_page(conn, query, 0, kTaskPageSize);
  if (!page) return ProjectFailure(Kind::Store, page.error());

  auto notes = projects.recent_notes(conn, owner.owner_key, project_id, kRecentNoteCount);
  if (!notes) return failure_of(notes.error(), Kind::NotFound, Kind::Store);

  // The total comes from the query, not from the rows read: with 250 tasks, tasks_total is 250
  // while tasks_pending cannot pass 200.
  records::ProjectStatusResponse status{
      .project = records::projects::project_to_response(std::move(**project)),
      .tasks_total = page->total,
      .tasks_pending = static_cast<std::uint64_t>(std::count_if(page->rows.begin(), page->rows.end(), is_open)),
  };
  status.recent_notes.reserve(notes->size());
  for (db::note::Model& note : *notes) status.recent_notes.push_back(records::projects::recent_note(std::move(note)));
  return status;
}

}  // namespace orlix::projects
