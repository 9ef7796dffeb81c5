/*
 * Keeps proposed task actions in memory from the time a plan is prepared until the user picks from
 * it. insert checks the size of a plan, makes room for it and returns a fresh plan id; consume
 * takes the plan out by that id and returns the selected actions. A plan can be consumed once, and
 * only under the owner key and session generation it was stored with. Both calls check their
 * arguments before taking the mutex, which guards the plan map and the poison flag.
 */
#include "orlix/tasks/action_plan_registry.h"

#include <exception>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "orlix/core/uuid.h"
#include "orlix/tasks/task_row_json.h"

namespace orlix::tasks {
namespace {

constexpr std::string_view kUnavailable = "Action plan registry is unavailable.";
// Also the answer for a plan id that is not stored, such as one already consumed or evicted.
constexpr std::string_view kExpired = "This action plan expired. Ask ORLIX to prepare it again.";
constexpr std::string_view kInvalidSelection = "The action selection is invalid.";

ActionPlanError failure(std::string_view message) { return ActionPlanError{std::string(message)}; }

// Marks the registry unusable when an exception leaves the critical section it guards, so that no later call
// works on plans left half changed.
class PoisonOnUnwind {
 public:
  // The count is compared with the one at construction, not with zero, so a guard built during
  // another unwinding reacts only to a new exception. An early return with a failure leaves the
  // flag alone.
  explicit PoisonOnUnwind(bool& poisoned) : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
  ~PoisonOnUnwind() {
    if (std::uncaught_exceptions() > exceptions_) poisoned_ = true;
  }
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

 private:
  bool& poisoned_;
  int exceptions_;
};

std::size_t estimated_action_bytes(const ProposedTaskAction& a) {
  std::size_t bytes = a.action_id.size() + a.kind.size() + a.reason.size() + a.target_label.size() +
                      a.record_fingerprint.size();
  if (a.task_precondition) bytes += task_row_json(*a.task_precondition).size();
  return bytes;
}

}  // namespace

std::size_t estimated_plan_bytes(const std::vector<ProposedTaskAction>& actions) {
  std::size_t bytes = 0;
  for (const auto& action : actions) bytes += estimated_action_bytes(action);
  return bytes;
}

// Of two actions with the same id the later one stays. The id is copied out first because the
// action is moved in the same call.
std::unordered_map<std::string, ProposedTaskAction> index_actions_by_id(std::vector<ProposedTaskAction> actions) {
  std::unordered_map<std::string, ProposedTaskAction> by_id;
  for (auto& action : actions) {
    std::string id = action.action_id;
    by_id.insert_or_assign(std::move(id), std::move(action));
  }
  return by_id;
}

Expected<std::string, ActionPlanError> ActionPlanRegistry::insert(std::string owner_key,
                                                                  std::uint64_t session_generation,
                                                                  std::vector<ProposedTaskAction> actions) {
  if (actions.empty() || actions.size() > kMaxActionsPerPlan) {
    return failure(fmt::format("An action plan must contain between 1 and {} actions.", kMaxActionsPerPlan));
  }
  const std::size_t bytes = estimated_plan_bytes(actions);
  if (bytes > kMaxPlanBytes) return failure("The action plan is too large. Narrow the requested selection.");
  const auto now = clock_->now();
  std::string plan_id = uuid::new_v4();

  std::lock_guard lock(mutex_);
  if (poisoned_) return failure(kUnavailable);
  // Declared after the lock, so it is destroyed first and sets the flag while the mutex is still
  // held.
  PoisonOnUnwind poison(poisoned_);
  // Expired plans go first, so that they do not push out live ones when room is counted.
  sweep_expired(now);
  evict_until_fits(actions.size(), bytes);
  plans_.insert_or_assign(plan_id, Plan{.owner_key = std::move(owner_key),
                                        .session_generation = session_generation,
                                        .actions = std::move(actions),
                                        .expires_at = now + kPlanLifetime});
  return plan_id;
}

Expected<std::vector<ProposedTaskAction>, ActionPlanError> ActionPlanRegistry::consume(
    std::string_view plan_id, const std::vector<std::string>& selected_ids, std::string_view owner_key,
    std::uint64_t session_generation) {
  if (selected_ids.empty()) return failure("Select at least one action.");
  if (selected_ids.size() > kMaxActionsPerPlan) {
    return failure(fmt::format("Too many actions (max {}).", kMaxActionsPerPlan));
  }
  if (!uuid::is_uuid_text(plan_id)) return failure(kInvalidSelection);
  for (const auto& id : selected_ids) {
    if (!uuid::is_uuid_text(id)) return failure(kInvalidSelection);
  }
  const auto now = clock_->now();

  std::lock_guard lock(mutex_);
  if (poisoned_) return failure(kUnavailable);
  PoisonOnUnwind poison(poisoned_);
  const auto found = plans_.find(std::string(plan_id));
  if (found == plans_.end()) return failure(kExpired);
  Plan plan = std::move(found->second);
  // The plan is gone from here on, whatever the checks below decide: a changed account, a
  // duplicate or an unknown action id uses it up. The argument checks before the lock do not.
  plans_.erase(found);
  if (plan.expires_at <= now) return failure(kExpired);
  if (plan.owner_key != owner_key || plan.session_generation != session_generation) {
    return failure("The signed-in account changed. Prepare a new action plan.");
  }
  const auto by_id = index_actions_by_id(std::move(plan.actions));
  // Holds views into selected_ids, which outlives the set.
  std::unordered_set<std::string_view> seen;
  std::vector<ProposedTaskAction> chosen;
  chosen.reserve(selected_ids.size());
  for (const auto& id : selected_ids) {
    if (!seen.insert(id).second) return failure("The action selection contains a duplicate.");
    const auto action = by_id.find(id);
    if (action == by_id.end()) return failure(kInvalidSelection);
    chosen.push_back(action->second);
  }
  return chosen;
}

// Includes expired plans that no insert has swept yet.
std::size_t ActionPlanRegistry::stored_plan_count() const {
  std::lock_guard lock(mutex_);
  return plans_.size();
}

void ActionPlanRegistry::sweep_expired(time::SteadyClock::time_point now) {
  std::erase_if(plans_, [now](const auto& entry) { return entry.second.expires_at <= now; });
}

// Drops the plan with the earliest expiry, one per pass with fresh totals, until the new plan fits
// or nothing is stored. kMaxPlanBytes limits the whole store as well as one plan: a new plan of
// half that size leaves room for stored plans of at most the other half.
void ActionPlanRegistry::evict_until_fits(std::size_t new_actions, std::size_t new_bytes) {
  while (!plans_.empty()) {
    std::size_t stored_actions = 0;
    std::size_t stored_bytes = 0;
    auto oldest = plans_.begin();
    for (auto it = plans_.begin(); it != plans_.end(); ++it) {
      stored_actions += it->second.actions.size();
      stored_bytes += estimated_plan_bytes(it->second.actions);
      if (it->second.expires_at < oldest->second.expires_at) oldest = it;
    }
    const bool fits = plans_.size() < kMaxStoredPlans && stored_actions + new_actions <= kMaxStoredActions &&
                      stored_bytes + new_bytes <= kMaxPlanBytes;
    if (fits) return;
    plans_.erase(oldest);
  }
}

}  // namespace orlix::tasks
