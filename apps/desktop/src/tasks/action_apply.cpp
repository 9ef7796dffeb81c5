/*
 * Applies the selected actions of a prepared plan to the account's tasks and workout sets and
 * reports one result per action. apply_task_actions holds the account lock, consumes the plan and
 * runs three passes on one connection: task changes one by one, then the deletions in one
 * transaction, then the set updates in another. Each pass compares the live row with what the plan
 * recorded before it writes. The passes share a Details vector indexed by the action's position,
 * where an empty entry means applied. A failure in one pass neither stops nor undoes the others,
 * and the events go out after the last one.
 */
#include "tasks/action_apply.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/activity.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "orlix/tasks/repository/task_repo.h"
#include "orlix/tasks/service/task_service.h"
#include "records/record_fingerprint.h"
#include "records/task_parsers.h"
#include "tasks/action_planner.h"
#include "tasks/task_references.h"
#include "tasks/task_scope.h"
#include "workouts/workout_set_writes.h"

namespace orlix::tasks {
namespace {

using records::ActionApplyResult;
using Kind = TaskFailureKind;

constexpr std::string_view kActionApplyLogTarget = "orlix_desktop_lib::commands::agent_actions";
// The starting text of every detail, so an entry that no pass has written reads as failed, not as
// applied.
constexpr std::string_view kNotApplied = "Action was not applied.";
constexpr std::string_view kTaskChanged = "This task changed after the plan was prepared. Prepare a new plan.";
constexpr std::string_view kMissingTaskPrecondition = "missing task precondition";

// One detail per selected action: none once applied, else why not.
using Details = std::vector<std::optional<std::string>>;

// Holds references only: the connection, clock and scope live in apply_task_actions and must
// outlast every pass.
struct ApplyContext {
  db::Connection& conn;
  const time::Clock& clock;
  const TaskScope& scope;
};

// The changes an accepted action asks for; "Project no longer exists." when its project is gone.
TaskRoomResult<TaskChanges> changes_for(const ApplyContext& c, const ProposedTaskAction& action) {
  // These two kinds return before the fields below are read, so a title, date or project carried
  // by such an action has no effect.
  if (action.kind == "complete_task") return TaskChanges{.status = TaskStatus::Done};
  if (action.kind == "reopen_task") return TaskChanges{.status = TaskStatus::Pending};
  TaskChanges changes{.title = action.title, .project_id = action.project_id};
  if (action.status) changes.status = parse_status(*action.status);
  if (action.priority) changes.priority = parse_priority(*action.priority);
  if (action.due_date) {
    if (auto due = time::parse_date(*action.due_date)) changes.due_date = *due;
  }
  // The lookup is scoped to the user and owner key. A read that fails is a store failure, whereas
  // a read that finds nothing is NotFound, so the two reach the user with different texts.
  if (action.project_id) {
    auto project = db::ProjectRepository(c.clock).get_by_id(c.conn, c.scope.user_id, c.scope.owner_key,
                                                            *action.project_id);
    if (!project) return store_failure(project.error());
    if (!*project) return TaskFailure(Kind::NotFound, "Project no longer exists.");
  }
  return changes;
}

// A failure of the workout room's set checks, with its text.
TaskFailure workout_failure(const workouts::WorkoutFailure& failure) {
  const bool missing = failure.kind() == workouts::WorkoutFailureKind::NotFound;
  return failure_as(missing ? Kind::NotFound : Kind::Store, failure);
}

// An action's detail in the reply: none once applied, else the failure's text.
std::optional<std::string> detail_of(const std::optional<TaskFailure>& failed) {
  return failed ? std::optional<std::string>(failed->text()) : std::nullopt;
}

// The reminder follows the changed task; a failure is only logged, the change stays applied.
void refresh_reminders(const ApplyContext& c, const ProposedTaskAction& action, const task::Model& updated) {
  // The choice goes by the action's kind, not by the resulting status: another kind of action that
  // sets the status to Done takes the sync_task_reminder path below.
  if (action.kind == "complete_task") {
    auto deleted = db::ActivityRepository(c.clock).delete_task_reminders(c.conn, c.scope.user_id, c.scope.owner_key,
                                                                         updated.id);
    if (!deleted) {
      log::warn(kActionApplyLogTarget, "Task completed but reminder cleanup failed task_id={} error={}", updated.id,
                deleted.error().to_string());
    }
    return;
  }
  auto synced = sync_task_reminder(c.conn, c.scope.owner_key, updated, c.scope.user_id, c.clock);
  if (!synced && action.kind == "reopen_task") {
    log::warn(kActionApplyLogTarget, "Task reopened but reminder refresh failed task_id={} error={}", updated.id,
              synced.error().text());
  } else if (!synced) {
    log::warn(kActionApplyLogTarget, "Task updated but reminder refresh failed task_id={} error={}", updated.id,
              synced.error().text());
  }
}

// Pass A: one task change, applied only while the row is as it was when the plan was prepared.
std::optional<TaskFailure> apply_task_change(const ApplyContext& c, const ProposedTaskAction& action) {
  if (!action.task_id || !action.task_precondition) {
    return TaskFailure(Kind::Refused, std::string(kMissingTaskPrecondition));
  }
  auto current = TaskService(c.clock).get(c.conn, c.scope.owner_key, c.scope.user_id, *action.task_id);
  if (!current) return task_failure(current.error());
  // Checked before changes_for, so an outdated plan is refused without looking up its project.
  if (records::task_fingerprint(*current) != action.record_fingerprint) {
    return TaskFailure(Kind::Refused, std::string(kTaskChanged));
  }
  auto changes = changes_for(c, action);
  if (!changes) return changes.error();
  // No transaction spans the read above and this write, so the planned row is passed along to make
  // the write itself conditional on it.
  auto updated = TaskRepository(c.clock).update_if_unchanged(c.conn, c.scope.owner_key, c.scope.user_id,
                                                             *action.task_precondition, *changes);
  if (!updated) return task_failure(updated.error());
  refresh_reminders(c, action, *updated);
  return std::nullopt;
}

// Demands that each planned row has a positive id, belongs to this user and owner, and appears
// once. For the ids 7, 9, 7 the third insert fails and the answer is false. The uniqueness matters
// to delete_unchanged, which expects as many deleted rows as ids: 7 listed twice would ask for two
// deletions of a single row.
bool preconditions_fit(const std::vector<std::pair<std::size_t, task::Model>>& rows, const TaskScope& scope) {
  std::set<std::int64_t> ids;
  for (const auto& [position, row] : rows) {
    const bool mine = row.id >= 1 && row.user_id == scope.user_id && row.owner_key == scope.owner_key;
    if (!mine || !ids.insert(row.id).second) return false;
  }
  return true;
}

// The ids whose live row is still the planned one, deleted in the transaction; the error of a failed step.
TaskResult<std::vector<std::int64_t>> delete_unchanged(const ApplyContext& c,
                                                       const std::vector<std::pair<std::size_t, task::Model>>& rows) {
  auto tx = db::Transaction::begin(c.conn);
  if (!tx) return TaskError::database(tx.error());
  const TaskRepository repo(c.clock);
  std::vector<std::int64_t> unchanged;
  for (const auto& [position, planned] : rows) {
    auto live = repo.find_by_id(c.conn, c.scope.owner_key, c.scope.user_id, planned.id);
    if (!live) return std::move(live).error();
    // A row that is gone or differs in any compared field is left out without an error, so the
    // others can still be deleted. If 4, 5 and 6 were planned and 5 was edited since, `unchanged`
    // is 4 and 6.
    if (*live && **live == planned) unchanged.push_back(planned.id);
  }
  auto deleted = repo.delete_many_scoped(c.conn, c.scope.owner_key, c.scope.user_id, unchanged);
  if (!deleted) return std::move(deleted).error();
  // Fewer or more deletions than ids means the rows just compared are not the rows deleted;
  // returning here skips the commit for the whole batch.
  if (*deleted != unchanged.size()) {
    return TaskError::validation("Bulk task deletion lost its transaction precondition");
  }
  if (auto committed = tx->commit(); !committed) return TaskError::database(committed.error());
  return unchanged;
}

// Pass B: every selected deletion together.
void apply_deletions(const ApplyContext& c, const std::vector<ProposedTaskAction>& actions, Details& details) {
  // Deletions without a planned row already have their detail from this call and are not in
  // `rows`, so nothing below overwrites their text.
  const auto rows = delete_task_preconditions(actions, details);
  if (rows.empty()) return;
  // For failures that concern the batch as a whole: no deletion was committed, so every row gets
  // the same text.
  const auto all_deletions = [&](const TaskFailure& failed) {
    for (const auto& [position, row] : rows) details[position] = detail_of(failed);
  };
  if (!preconditions_fit(rows, c.scope)) {
    return all_deletions(task_failure(TaskError::validation("Bulk task preconditions are invalid")));
  }
  auto deleted = delete_unchanged(c, rows);
  if (!deleted) return all_deletions(task_failure(deleted.error()));
  for (const auto& [position, row] : rows) {
    // The ids returned after the commit decide each result. A row that had already disappeared
    // gets the same text as one that was edited.
    const bool gone = std::find(deleted->begin(), deleted->end(), row.id) != deleted->end();
    details[position] = gone ? std::nullopt : std::optional<std::string>(kTaskChanged);
  }
  // Runs after the commit, so a failed cleanup cannot bring the tasks back or turn their results
  // into failures.
  auto reminders =
      db::ActivityRepository(c.clock).delete_task_reminders_on(c.conn, c.scope.user_id, c.scope.owner_key, *deleted);
  if (!reminders) {
    log::warn(kActionApplyLogTarget, "Tasks deleted but batch reminder cleanup failed deleted={} error={}", deleted->size(),
              reminders.error().to_string());
  }
}

// One set of pass C, inside its transaction: checked against the plan, then written with only the reps and
// weight changed. The set's exercise id, or the failure that stops the pass.
TaskRoomResult<std::int64_t> update_one_set(const ApplyContext& c, const ProposedTaskAction& action) {
  // An action without a set id is looked up as 0 and, if no such row exists, ends as "Workout set
  // not found".
  const std::int64_t set_id = action.set_id.value_or(0);
  auto set = fitness::workout_repo::find_set(c.conn, set_id);
  if (!set) return TaskFailure(Kind::Store, set.error());
  if (!*set) return TaskFailure(Kind::NotFound, "Workout set not found");
  // The set was found by its id alone, and update_set below also takes only the id. This check of
  // its session against the owner and user is what ties the set to the account, so it must stay
  // ahead of the write.
  auto session = fitness::session_in_txn_or_error(c.conn, c.scope.owner_key, c.scope.user_id, (*set)->session_id);
  if (!session) return workout_failure(session.error());
  if (records::workout_set_fingerprint(**set) != action.record_fingerprint) {
    constexpr std::string_view kSetChanged = "Workout set #{} changed after confirmation was prepared. Prepare a new plan.";
    return TaskFailure(Kind::Refused, fmt::format(kSetChanged, set_id));
  }
  const fitness::workout_set::Model& now = **set;
  // Starts from all current values, so that fields the action does not give are written back as
  // they are. A set of 5 reps at 80 kg with an action giving only 8 reps is written as 8 reps at
  // 80 kg.
  fitness::WorkoutSetChanges changes{.reps = now.reps,
                                     .weight_kg = now.weight_kg,
                                     .rpe = now.rpe,
                                     .duration_seconds = now.duration_seconds,
                                     .distance_meters = now.distance_meters,
                                     .is_warmup = now.is_warmup};
  if (action.reps) changes.reps = static_cast<std::int32_t>(*action.reps);
  if (action.weight_kg) changes.weight_kg = static_cast<float>(*action.weight_kg);
  auto updated = fitness::workout_repo::update_set(c.conn, set_id, changes);
  if (!updated) return TaskFailure(Kind::Store, updated.error());
  return now.exercise_id;
}

// Pass C's steps after the locks: the updates, the records rebuilt, the sets read back, the commit.
std::optional<TaskFailure> update_sets_in_transaction(const ApplyContext& c,
                                                      const std::vector<const ProposedTaskAction*>& updates) {
  auto tx = db::Transaction::begin(c.conn);
  if (!tx) return TaskFailure(Kind::Store, "Failed to begin set updates: ", tx.error());
  std::vector<std::int64_t> set_ids;
  std::vector<std::int64_t> exercise_ids;
  for (const ProposedTaskAction* action : updates) {
    const std::int64_t set_id = action->set_id.value_or(0);
    // Refuses a set named twice. For 12, 15, 12 the third action returns before the commit, so the
    // updates of 12 and 15 are not committed either. Distinct ids are also what makes the count
    // after the read-back meaningful.
    if (std::find(set_ids.begin(), set_ids.end(), set_id) != set_ids.end()) {
      return TaskFailure(Kind::Refused, fmt::format("Duplicate workout set #{}", set_id));
    }
    auto exercise = update_one_set(c, *action);
    if (!exercise) return exercise.error();
    set_ids.push_back(set_id);
    exercise_ids.push_back(*exercise);
  }
  // Comes after the last update and inside the same transaction, so the records are computed from
  // the new values and are committed together with them. `exercise_ids` has one entry per set and
  // may repeat an exercise.
  auto records = fitness::pr_repo::recalculate_for_exercises(c.conn, c.scope.user_id, c.scope.owner_key,
                                                             exercise_ids, c.clock);
  if (!records) return TaskFailure(Kind::Store, records.error());
  auto read_back = fitness::workout_repo::list_sets_by_ids(c.conn, set_ids);
  if (!read_back) return TaskFailure(Kind::Store, read_back.error());
  if (read_back->size() != set_ids.size()) return TaskFailure(Kind::Store, "Workout set not found after update");
  if (auto committed = tx->commit(); !committed) {
    return TaskFailure(Kind::Store, "Failed to commit set updates: ", committed.error());
  }
  return std::nullopt;
}

// Pass C: all selected set updates succeed or fail together. `updates` points into `actions`,
// which must not change meanwhile, and `positions` remembers where each came from, so that the
// single outcome can be written to every one of them.
void apply_set_updates(const ApplyContext& c, const std::vector<ProposedTaskAction>& actions, Details& details) {
  std::vector<const ProposedTaskAction*> updates;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].kind != "update_workout_set") continue;
    updates.push_back(&actions[i]);
    positions.push_back(i);
  }
  if (updates.empty()) return;
  std::optional<TaskFailure> stopped;
  {
    // Other code that takes both locks must take them in this order, or the two can deadlock. They
    // are held until update_sets_in_transaction has returned, which covers the commit and the
    // rebuilding of the records.
    std::lock_guard note_content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
    stopped = update_sets_in_transaction(c, updates);
  }
  for (std::size_t position : positions) details[position] = detail_of(stopped);
}

// Pairs actions and details by index, so `details` needs an entry for each action. `ok` is derived
// from the detail's absence, and the two cannot contradict each other.
std::vector<records::ActionApplyResult> results_of(const std::vector<ProposedTaskAction>& actions, Details details) {
  std::vector<records::ActionApplyResult> results;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    results.push_back({.action_id = actions[i].action_id,
                       .kind = actions[i].kind,
                       .target_label = actions[i].target_label,
                       .ok = !details[i].has_value(),
                       .detail = std::move(details[i])});
  }
  return results;
}

// Emits at most one event per area, and only if something there was applied: a completed task
// beside a failed set update sends "tasks-updated" alone. The outcome of emit is dropped because
// the changes are already stored by then.
void announce(const app::AppHandle& app, const std::vector<records::ActionApplyResult>& results) {
  const auto applied = [&results](bool sets) {
    return std::any_of(results.begin(), results.end(), [sets](const records::ActionApplyResult& r) {
      return r.ok && (r.kind == "update_workout_set") == sets;
    });
  };
  if (applied(false)) (void)app.platform.events.emit("tasks-updated", json::Value(nullptr));
  if (applied(true)) (void)app.platform.events.emit("workouts-updated", json::Value(nullptr));
  const auto ok = std::count_if(results.begin(), results.end(), [](const records::ActionApplyResult& r) { return r.ok; });
  log::info(kActionApplyLogTarget, "Agent actions applied applied={} failed={}", ok, results.size() - ok);
}

}  // namespace

// Keeps each planned row with its action's position, so that the batch's outcome finds its way
// back to the right detail. Given a completion, a deletion with a row and a deletion without one,
// it returns the row at position 1 and writes the missing-precondition text to position 2.
// `details` must already be as long as `actions`.
std::vector<std::pair<std::size_t, task::Model>> delete_task_preconditions(const std::vector<ProposedTaskAction>& actions,
                                                                           Details& details) {
  std::vector<std::pair<std::size_t, task::Model>> rows;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].kind != "delete_task") continue;
    if (!actions[i].task_precondition) {
      details[i] = std::string(kMissingTaskPrecondition);
      continue;
    }
    rows.emplace_back(i, *actions[i].task_precondition);
  }
  return rows;
}

// Fails as a whole only while the account is checked and the plan consumed. After that it returns
// a result for each action, even when no connection can be had or every action fails.
TaskRoomResult<std::vector<records::ActionApplyResult>> apply_task_actions(const app::AppHandle& app,
                                                                           std::string_view plan_id,
                                                                           const std::vector<std::string>& selected) {
  const app::AppState& state = *app.state;
  const auth::AuthStore& store = *state.auth_store();
  const TaskScope scope = task_scope_of(state);
  const std::uint64_t generation = store.clerk_session_generation();

  // The scope and generation were read before the lock, so both are compared again under it; an
  // account switch in between is refused. The lock is held until the function returns, which keeps
  // a transition that needs it exclusively waiting until all passes are done.
  std::shared_lock account(*store.session_transition_lock());
  if (store.local_owner_key() != scope.owner_key || store.clerk_session_generation() != generation) {
    return TaskFailure(Kind::AccountChanged, std::string(kPlanAccountChanged));
  }
  // Stands after the account check, so a switched account is refused without touching the plan.
  // The owner key and generation go along to match the plan to the current session.
  auto actions = state.action_plans().consume(text::trim_white_space(plan_id), selected, scope.owner_key, generation);
  if (!actions) return TaskFailure(Kind::Refused, actions.error().message);

  Details details(actions->size(), std::string(kNotApplied));
  auto conn = state.db()->acquire();
  if (!conn) {
    // Nothing has been written at this point, so the results go back without any event.
    for (auto& detail : details) detail = TaskError::database(conn.error()).to_string();
    return results_of(*actions, std::move(details));
  }
  const ApplyContext context{.conn = **conn, .clock = state.clock(), .scope = scope};
  // Each change stands alone: a failure fills only its own detail and the loop goes on, while
  // changes made before it stay applied.
  for (std::size_t i = 0; i < actions->size(); ++i) {
    const auto& kind = (*actions)[i].kind;
    if (kind != "delete_task" && kind != "update_workout_set") {
      details[i] = detail_of(apply_task_change(context, (*actions)[i]));
    }
  }
  apply_deletions(context, *actions, details);
  apply_set_updates(context, *actions, details);
  auto results = results_of(*actions, std::move(details));
  announce(app, results);
  return results;
}

}  // namespace orlix::tasks
