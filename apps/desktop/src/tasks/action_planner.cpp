/*
 * Turns one change request into a registered plan for the user to confirm. The request is trimmed,
 * checked and tied to a snapshot of the account, then takes one of two ways. Deleting every open
 * task is planned from a database read alone; anything else is sent with the account's candidates
 * to the backend, whose proposals are validated one by one. Both ways end in register_plan, which
 * compares the snapshot with the current account before it stores the actions. A request that
 * leads to no action gets a summary without a registered plan.
 */
#include "tasks/action_planner.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "auth_store/auth_store.h"
#include "cloud/cloud_ask_result.h"
#include "cloud/cloud_client.h"
#include "orlix/core/language.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "orlix/tasks/repository/task_repo.h"
#include "records/record_fingerprint.h"
#include "records/text_helpers.h"
#include "tasks/action_candidates.h"
#include "tasks/action_request.h"
#include "tasks/action_validation.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {
namespace {

using records::ActionPlanResponse;
using Kind = TaskFailureKind;

constexpr std::string_view kActionPlannerLogTarget = "orlix_desktop_lib::commands::agent_actions";
constexpr std::size_t kMaxRequestChars = 2000;
// One more than kMaxBulkDeletions, so that a read can tell exactly 500 open tasks from more than
// 500 without fetching the rest. Change the two together.
constexpr std::uint64_t kOpenTasksRead = 501;
constexpr std::size_t kMaxBulkDeletions = 500;
constexpr std::size_t kMaxProposals = 20;
constexpr std::size_t kSummaryChars = 400;

// The same whatever the language of the request.
constexpr std::string_view kSignInRequired = "Connecte-toi pour utiliser cette action.";

// The result views one of the two arguments, so pass literals or text that outlives its use.
std::string_view in_language(bool french, std::string_view fr, std::string_view en) { return french ? fr : en; }

// The first 400 characters of the trimmed text.
std::string summary_text(std::string_view text) {
  return records::leading_chars(text::trim_white_space(text), kSummaryChars);
}

// The plan id and the actions keep their defaults, which leaves the user nothing to confirm.
records::ActionPlanResponse answer_only(std::string summary) { return records::ActionPlanResponse{.summary = std::move(summary)}; }

// The account the plan is prepared for, read once; the plan is registered only while it is still current.
struct PlannerSnapshot {
  TaskScope scope;
  std::uint64_t generation = 0;
  // May be empty only until plan_task_actions has checked it; plan_with_backend dereferences it
  // relying on that check.
  std::optional<std::string> token;
};

PlannerSnapshot snapshot_of(const app::AppState& state) {
  const auth::AuthStore& store = *state.auth_store();
  return PlannerSnapshot{.scope = task_scope_of(state),
                         .generation = store.clerk_session_generation(),
                         .token = store.get_access_token()};
}

// Reads the store afresh and compares both values: the same owner key under another session
// generation also counts as a change, so a plan begun in one session is not finished in the next.
bool account_changed(const app::AppState& state, const PlannerSnapshot& snapshot) {
  const auth::AuthStore& store = *state.auth_store();
  return store.local_owner_key() != snapshot.scope.owner_key ||
         store.clerk_session_generation() != snapshot.generation;
}

TaskFailure account_changed_failure() { return TaskFailure(Kind::AccountChanged, std::string(kPlanAccountChanged)); }

// Database and backend work may have taken a while since the snapshot, so the account is compared
// again right before the insert. The owner key and generation handed to the registry are the
// snapshot's, and the returned id is what the caller later applies the plan by.
TaskRoomResult<std::string> register_plan(const app::AppState& state, const PlannerSnapshot& snapshot,
                                          std::vector<ProposedTaskAction> actions) {
  if (account_changed(state, snapshot)) return account_changed_failure();
  auto id = state.action_plans().insert(snapshot.scope.owner_key, snapshot.generation, std::move(actions));
  if (!id) return TaskFailure(Kind::Refused, id.error().message);
  return std::move(*id);
}

TaskRoomResult<records::ActionPlanResponse> plan_delete_all(const app::AppState& state, const PlannerSnapshot& snapshot,
                                                            bool french) {
  std::vector<task::Model> open;
  {
    // The inner block ends the connection handle's life before the plan is built and registered.
    auto conn = state.db()->acquire();
    if (!conn) return task_failure(TaskError::database(conn.error()));
    auto listed = TaskRepository(state.clock())
                      .list_open(**conn, snapshot.scope.user_id, snapshot.scope.owner_key, kOpenTasksRead);
    if (!listed) return task_failure(listed.error());
    open = std::move(*listed);
  }
  // 500 tasks pass and 501 are refused as a whole. The list is not cut to fit, because the user
  // would then confirm "all" for only a part.
  if (open.size() > kMaxBulkDeletions) {
    // The wording is picked at run time, so its placeholders can't be checked at compile time:
    // both languages must keep exactly one.
    return TaskFailure(Kind::Refused, fmt::format(
        fmt::runtime(in_language(french,
                                 "Plus de {} tâches ouvertes ont été trouvées. Réduis la sélection avant de relancer "
                                 "la suppression.",
                                 "More than {} open tasks were found. Narrow the selection before deleting them.")),
        kMaxBulkDeletions));
  }
  if (open.empty()) {
    return answer_only(std::string(in_language(french, "Aucune tâche ouverte à supprimer.",
                                               "There are no open tasks to delete.")));
  }
  std::vector<ProposedTaskAction> actions;
  actions.reserve(open.size());
  for (const task::Model& task : open) actions.push_back(bulk_delete_action(task, french));
  const std::size_t count = actions.size();
  // Passes a copy, since the reply below moves the originals out. Both lists carry the same action
  // ids, which lets a selection made from the reply be found in the registered plan.
  auto plan_id = register_plan(state, snapshot, actions);
  if (!plan_id) return plan_id.error();
  // Only the count is logged, not the titles.
  log::info(kActionPlannerLogTarget, "Prepared an owner-scoped bulk open-task deletion plan proposed={}", count);
  return records::ActionPlanResponse{
      .plan_id = std::move(*plan_id),
      .summary = fmt::format(fmt::runtime(in_language(
                                 french, "{} tâches ouvertes trouvées. Rien ne sera supprimé avant ta confirmation.",
                                 "{} open tasks found. Nothing will be deleted until you confirm.")),
                             count),
      .actions = std::move(actions),
  };
}

// The backend's failure as the kind the caller acts on, worded by action_planning_error.
TaskFailure planning_failure(const cloud::CloudError& error, bool french) {
  using Cloud = cloud::CloudError::Kind;
  // Service is the fallback, which covers network, server and privacy failures; only a changed
  // account and a missing or expired sign-in get a kind of their own.
  Kind kind = Kind::Service;
  if (error.kind() == Cloud::AccountChanged) kind = Kind::AccountChanged;
  if (error.kind() == Cloud::NotAuthenticated || error.kind() == Cloud::SessionExpired) kind = Kind::SignInRequired;
  return TaskFailure(kind, action_planning_error(error, french));
}

// True when at least one kind of action is permitted; the last two flags together are what allows
// tests for "update_workout_set".
bool asks_for_an_action(const ActionRequestCapability& c) {
  return c.complete || c.allows("reopen_task") || c.allows("delete_task") || c.allows("update_task") ||
         c.weight_change || c.reps_change;
}

bool cloud_processing_off(const app::AppState& state) {
  const auto config = state.agent().config().read();
  return !config->privacy.allows_cloud_calls();
}

// The accepted proposals of the reply (its first 20), each target once; the others' texts in `rejected`.
std::vector<ProposedTaskAction> accepted_proposals(std::vector<CloudProposedAction> proposals,
                                                   const ActionCandidateMaps& candidates,
                                                   const ActionRequestCapability& capability,
                                                   std::vector<std::string>& rejected) {
  std::vector<ProposedTaskAction> accepted;
  std::vector<std::string> targets;
  // The cut comes before validation, so invalid proposals use up places too: of 25 proposals with
  // 5 invalid among the first 20, at most 15 are accepted, and the last 5 are not reported as
  // rejected.
  if (proposals.size() > kMaxProposals) proposals.resize(kMaxProposals);
  for (auto& proposal : proposals) {
    auto action = validate_action(std::move(proposal), candidates, capability);
    if (!action) {
      rejected.push_back(action.error().text());
      continue;
    }
    // The prefix keeps the two id ranges apart, as a task and a set may share a number: "task:7"
    // and "set:7" are different targets.
    const std::string target =
        action->task_id ? fmt::format("task:{}", *action->task_id) : fmt::format("set:{}", action->set_id.value_or(0));
    // Only accepted actions enter the list, so the first valid proposal for a target wins.
    // Completing task 7 and then deleting it keeps the completion and rejects the deletion, while
    // an invalid first proposal does not block a valid second one.
    if (std::find(targets.begin(), targets.end(), target) != targets.end()) {
      rejected.push_back("duplicate action on " + target);
      continue;
    }
    targets.push_back(target);
    accepted.push_back(std::move(*action));
  }
  return accepted;
}

TaskRoomResult<records::ActionPlanResponse> plan_with_backend(const app::AppState& state, const PlannerSnapshot& snapshot,
                                                              std::string_view request, bool french,
                                                              std::stop_token stop) {
  const auto capability = ActionRequestCapability::from_request(request);
  // A request that permits no kind of action is answered here, before the database is read or
  // anything is sent.
  if (!asks_for_an_action(capability)) {
    return answer_only(std::string(in_language(
        french, "Précise l’action à appliquer et la valeur souhaitée. Aucun changement n’a été effectué.",
        "Specify the action and desired value. No change was made.")));
  }
  // Must stay ahead of the backend call: with cloud calls turned off, neither the request nor the
  // account's data is sent from here.
  if (cloud_processing_off(state)) {
    return answer_only(std::string(in_language(
        french,
        "Le traitement en ligne est désactivé dans les réglages de confidentialité. Aucun changement n’a été effectué.",
        "Cloud processing is turned off in the privacy settings. No change was made.")));
  }
  // Declared outside the block because the maps are needed after the reply, while the connection
  // handle must not be held during a backend call that may be slow.
  ActionCandidates candidates;
  {
    auto conn = state.db()->acquire();
    if (!conn) return task_failure(TaskError::database(conn.error()));
    auto built = build_action_candidates(**conn, state.clock(), snapshot.scope);
    if (!built) return built.error();
    candidates = std::move(*built);
  }
  const cloud::CloudAskRequest ask{.question = std::string(request),
                                   .notes_context = candidates.text,
                                   .profile = "fast",
                                   .response_format = "task_actions"};
  auto reply = state.cloud_client().send_ask_request(ask, *state.auth_store(), snapshot.scope.owner_key,
                                                     snapshot.generation, *snapshot.token, std::nullopt, stop);
  if (!reply) return planning_failure(reply.error(), french);
  // Checked before the reply is used in any form: even a plain answer was made from the tasks of
  // the account in the snapshot and must not be shown to another one.
  if (account_changed(state, snapshot)) return account_changed_failure();
  // A reply without a structured plan is passed on as text, cut to the summary length.
  if (!reply->action_plan) return answer_only(summary_text(reply->answer));

  records::ActionPlanResponse response{.summary = summary_text(reply->action_plan->summary)};
  response.actions =
      accepted_proposals(std::move(reply->action_plan->actions), candidates.maps, capability, response.rejected);
  // With every proposal rejected nothing is registered, but the summary and the rejection texts
  // still reach the caller.
  if (!response.actions.empty()) {
    auto plan_id = register_plan(state, snapshot, response.actions);
    if (!plan_id) return plan_id.error();
    response.plan_id = std::move(*plan_id);
  }
  log::info(kActionPlannerLogTarget, "Agent action plan validated proposed={} rejected={}", response.actions.size(),
            response.rejected.size());
  return response;
}

}  // namespace

TaskRoomResult<records::ActionPlanResponse> plan_task_actions(const app::AppState& state, std::string_view raw_request,
                                                              std::stop_token stop) {
  const std::string_view request = text::trim_white_space(raw_request);
  if (request.empty()) return TaskFailure(Kind::Refused, "Describe the change you want to make.");
  // A shortened copy that is smaller than the request means there is a 2,001st character.
  // Characters count, not bytes, so 2,000 accented letters pass even though they take 4,000 bytes.
  if (text::utf8::first_chars(request, kMaxRequestChars).size() < request.size()) {
    return TaskFailure(Kind::Refused, "The action request is too long.");
  }
  const PlannerSnapshot snapshot = snapshot_of(state);
  // Comes before the choice of path, so the local deletion plan needs a signed-in account as well.
  if (!snapshot.token) return TaskFailure(Kind::SignInRequired, std::string(kSignInRequired));
  const bool french = language::question_is_french(request);
  // Must be tried first: the backend path works from at most 120 tasks and so could not cover
  // every open one. This path makes no cloud call and therefore doesn't look at the privacy
  // setting.
  if (is_delete_all_open_tasks_request(request)) return plan_delete_all(state, snapshot, french);
  return plan_with_backend(state, snapshot, request, french, std::move(stop));
}

// Keeps the whole task as the precondition, since a deletion without a row fails with "missing
// task precondition" when the plan is applied. The action id is new on each call, so the same task
// gets a different one in each plan.
ProposedTaskAction bulk_delete_action(const task::Model& task, bool french) {
  return ProposedTaskAction{
      .action_id = uuid::new_v4(),
      .kind = "delete_task",
      .task_id = task.id,
      .reason = std::string(in_language(french, "Incluse dans la demande de suppression de toutes les tâches ouvertes.",
                                        "Included in the request to delete every open task.")),
      .target_label = task_target_label(task),
      .record_fingerprint = records::task_fingerprint(task),
      .task_precondition = task,
  };
}

// Inside this function Kind means the cloud error's kinds and hides the file's alias for
// TaskFailureKind. The switch has no default label, so a compiler with switch warnings on can
// point out a kind that was added later; the kinds that break share the general text at the end.
std::string action_planning_error(const cloud::CloudError& error, bool french) {
  using Kind = cloud::CloudError::Kind;
  switch (error.kind()) {
    case Kind::NotAuthenticated:
    case Kind::SessionExpired:
      return std::string(
          in_language(french, "Reconnecte-toi pour préparer cette action.", "Sign in again to prepare this action."));
    case Kind::AccountChanged:
      return std::string(in_language(french, "Le compte a changé. Relance la demande.",
                                     "The signed-in account changed. Run the request again."));
    case Kind::PrivacyChanged:
      return std::string(
          in_language(french, "Les réglages de confidentialité ont changé. Relance la demande si tu le souhaites.",
                      "Privacy settings changed. Run the request again if you still want to continue."));
    case Kind::ServiceUnavailable:
    case Kind::Network:
      return std::string(in_language(
          french, "Ask est temporairement indisponible. Aucun changement n’a été appliqué. Réessaie dans un instant.",
          "Ask is temporarily unavailable. No change was applied. Try again shortly."));
    case Kind::Server:
    case Kind::NoSpeech:
      break;
  }
  return std::string(in_language(french, "Je n’ai pas pu préparer un plan sûr. Aucun changement n’a été appliqué.",
                                 "I could not prepare a safe plan. No change was applied."));
}

}  // namespace orlix::tasks
