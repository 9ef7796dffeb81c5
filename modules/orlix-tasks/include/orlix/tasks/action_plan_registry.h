// The action plans waiting for the user's confirmation, in memory only. The planner inserts a plan and hands
// its id to the front end; the apply command consumes it with the ids of the actions the user selected. A plan
// is bound to the owner key and sign-in generation that prepared it, lives 600 s on the steady clock, and is
// taken out by the first consume that finds it, whatever that consume's outcome.
//   ActionPlanRegistry plans(steady_clock);
//   auto id = plans.insert(owner_key, generation, std::move(actions));        // or an error text
//   auto chosen = plans.consume(*id, {action_id}, owner_key, generation);    // copies, in selection order
// Limits: 1 to 500 actions per plan, 256 plans, 1000 actions and 16 MiB of estimated text in all; a new plan
// evicts the oldest until it fits. Safe from any thread; one lock guards the plans. An exception that leaves
// the lock's section makes every later call answer "Action plan registry is unavailable.".
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/core/steady_clock.h"
#include "orlix/tasks/proposed_task_action.h"

namespace orlix::tasks {

// The text of a refused insert or consume, shown to the user as it is.
struct ActionPlanError {
  std::string message;
  friend bool operator==(const ActionPlanError&, const ActionPlanError&) = default;
};

inline constexpr std::size_t kMaxActionsPerPlan = 500;
inline constexpr std::size_t kMaxStoredPlans = 256;
inline constexpr std::size_t kMaxStoredActions = 1000;
inline constexpr std::size_t kMaxPlanBytes = 16 * 1024 * 1024;
inline constexpr std::chrono::seconds kPlanLifetime{600};

// The estimated size of a plan's actions: the byte lengths of their id, kind, reason, label and fingerprint,
// and of their task row's JSON state.
std::size_t estimated_plan_bytes(const std::vector<ProposedTaskAction>& actions);

// The actions by id; of two with one id, the later one.
std::unordered_map<std::string, ProposedTaskAction> index_actions_by_id(std::vector<ProposedTaskAction> actions);

class ActionPlanRegistry {
 public:
  explicit ActionPlanRegistry(const time::SteadyClock& clock) : clock_(&clock) {}

  // Stores the plan and returns its new id (a random UUID). Refusals, storing nothing: "An action plan must
  // contain between 1 and 500 actions.", "The action plan is too large. Narrow the requested selection.",
  // "Action plan registry is unavailable.".
  Expected<std::string, ActionPlanError> insert(std::string owner_key, std::uint64_t session_generation,
                                                std::vector<ProposedTaskAction> actions);

  // Takes the plan `plan_id` out and returns copies of the selected actions, in selection order. Refusals that
  // leave the plan stored: "Select at least one action.", "Too many actions (max 500).", "The action selection
  // is invalid." (an id of no UUID form), "Action plan registry is unavailable.". Refusals once the plan was
  // found, which discard it: "This action plan expired. Ask ORLIX to prepare it again." (also for no such plan),
  // "The signed-in account changed. Prepare a new action plan.", "The action selection contains a duplicate.",
  // "The action selection is invalid." (an id of no action). Ids are compared exactly as given.
  Expected<std::vector<ProposedTaskAction>, ActionPlanError> consume(std::string_view plan_id,
                                                                     const std::vector<std::string>& selected_ids,
                                                                     std::string_view owner_key,
                                                                     std::uint64_t session_generation);

  std::size_t stored_plan_count() const;

 private:
  struct Plan {
    std::string owner_key;
    std::uint64_t session_generation = 0;
    std::vector<ProposedTaskAction> actions;
    time::SteadyClock::time_point expires_at;
  };

  void sweep_expired(time::SteadyClock::time_point now);
  void evict_until_fits(std::size_t new_actions, std::size_t new_bytes);

  const time::SteadyClock* clock_;
  mutable std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  std::unordered_map<std::string, Plan> plans_;
};

}  // namespace orlix::tasks
