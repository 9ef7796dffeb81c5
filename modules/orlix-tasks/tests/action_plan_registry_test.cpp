// The action plan registry on a hand-moved steady clock: the plan and selection limits, eviction by count,
// actions and age, the account binding, expiry, and a plan consumed at most once.
#include "orlix/tasks/action_plan_registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "orlix/core/testing/manual_steady_clock.h"
#include "orlix/core/uuid.h"

namespace orlix::tasks {
namespace {

// Each task_id equals the action's index, which lets a test tell the actions apart. The action ids
// are random, so tests must take them from the returned plan.
std::vector<ProposedTaskAction> actions(std::size_t n) {
  std::vector<ProposedTaskAction> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({.action_id = uuid::new_v4(), .kind = "complete_task", .task_id = static_cast<std::int64_t>(i),
                   .reason = "done", .target_label = "Task " + std::to_string(i),
                   .record_fingerprint = std::string(64, 'a')});
  }
  return out;
}

std::vector<std::string> ids_of(const std::vector<ProposedTaskAction>& plan) {
  std::vector<std::string> ids;
  for (const auto& a : plan) ids.push_back(a.action_id);
  return ids;
}

class ActionPlanRegistryTest : public ::testing::Test {
 protected:
  // A refused insert is recorded as a test failure and gives an empty id, so the calling test
  // carries on without dereferencing an error.
  std::string insert(std::vector<ProposedTaskAction> plan, std::uint64_t generation = 1) {
    auto id = registry_.insert("local:default", generation, std::move(plan));
    EXPECT_TRUE(id) << id.error().message;
    return id ? *id : std::string();
  }
  // "ok:<n actions>" or the refusal's text.
  std::string consume(const std::string& plan_id, const std::vector<std::string>& selected,
                      std::uint64_t generation = 1, std::string_view owner = "local:default") {
    auto chosen = registry_.consume(plan_id, selected, owner, generation);
    return chosen ? "ok:" + std::to_string(chosen->size()) : chosen.error().message;
  }

  // Declared before the registry, which is constructed from it; members are initialized in
  // declaration order.
  time::testing::ManualSteadyClock clock_;
  ActionPlanRegistry registry_{clock_};
};

// One text covers a plan that is unknown, already consumed, evicted or too old, so these tests
// tell the cases apart by their setup and by the stored count.
constexpr std::string_view kExpired = "This action plan expired. Ask ORLIX to prepare it again.";

TEST_F(ActionPlanRegistryTest, PlanSizeLimits) {
  const std::string range = "An action plan must contain between 1 and 500 actions.";
  EXPECT_EQ(registry_.insert("o", 1, actions(0)).error().message, range);
  EXPECT_EQ(registry_.insert("o", 1, actions(501)).error().message, range);
  EXPECT_TRUE(registry_.insert("o", 1, actions(500)));
  auto huge = actions(1);
  // A single action is well within the count limit, and its reason alone fills kMaxPlanBytes, so
  // only the size limit can refuse this plan.
  huge[0].reason = std::string(kMaxPlanBytes, 'x');
  EXPECT_EQ(registry_.insert("o", 1, std::move(huge)).error().message,
            "The action plan is too large. Narrow the requested selection.");
  // Only the plan of 500 was stored; the three refused ones left nothing behind.
  EXPECT_EQ(registry_.stored_plan_count(), 1u);
}

TEST_F(ActionPlanRegistryTest, EvictsTheOldestUntilTheNewPlanFits) {
  for (int i = 0; i < 255; ++i) {
    insert(actions(1));
    // Gives each plan its own age, so that the oldest is well defined. The whole loop advances 255
    // ms, far too little for any plan to expire.
    clock_.advance(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(registry_.stored_plan_count(), 255u);
  insert(actions(1));  // 256 stored: nothing evicted for the count
  EXPECT_EQ(registry_.stored_plan_count(), 256u);
  clock_.advance(std::chrono::milliseconds(1));
  insert(actions(1));
  EXPECT_EQ(registry_.stored_plan_count(), 256u) << "the 257th evicts the oldest";

  // The limit on stored actions, tried on an empty registry. Two plans of 300 are kept together;
  // 500 more would make 1,100, and dropping the older leaves 800, which fits. So one plan goes and
  // the newer one can still be consumed.
  ActionPlanRegistry fresh(clock_);
  auto a = actions(300), b = actions(300);
  const auto older = *fresh.insert("o", 1, a);
  clock_.advance(std::chrono::seconds(1));
  const auto newer = *fresh.insert("o", 1, b);
  clock_.advance(std::chrono::seconds(1));
  ASSERT_TRUE(fresh.insert("o", 1, actions(500)));
  EXPECT_EQ(fresh.stored_plan_count(), 2u);
  EXPECT_EQ(fresh.consume(older, {a[0].action_id}, "o", 1).error().message, kExpired);
  EXPECT_TRUE(fresh.consume(newer, {b[0].action_id}, "o", 1));
}

TEST_F(ActionPlanRegistryTest, ConsumeReturnsTheSelectionOnceInItsOrder) {
  const auto plan = actions(3);
  const auto id = insert(plan);
  // Third action first, then the first one: the result must follow the selection, not the plan.
  // The second action was not chosen, yet it is gone with the plan, as the last check shows.
  auto chosen = registry_.consume(id, {plan[2].action_id, plan[0].action_id}, "local:default", 1);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ids_of(*chosen), (std::vector<std::string>{plan[2].action_id, plan[0].action_id}));
  EXPECT_EQ((*chosen)[0], plan[2]) << "a full copy";
  EXPECT_EQ(consume(id, {plan[1].action_id}), kExpired);
}

TEST_F(ActionPlanRegistryTest, Refusals) {
  const auto plan = actions(2);
  const auto a = plan[0].action_id;
  std::string upper = insert(plan);
  // The cast matters because std::toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The action `a` is not in this plan. That makes no difference to the next checks, which are
  // refused before any plan is searched.
  std::string id = insert(actions(1));
  // Before the plan is looked up: it stays stored.
  EXPECT_EQ(consume(id, {}), "Select at least one action.");
  EXPECT_EQ(consume(id, std::vector<std::string>(501, a)), "Too many actions (max 500).");
  EXPECT_EQ(consume("plan-7", {a}), "The action selection is invalid.");
  EXPECT_EQ(consume(id, {"not-an-id"}), "The action selection is invalid.");
  EXPECT_EQ(consume(upper, {a}), kExpired) << "upper-case passes the form check and finds nothing";
  std::string simple = id;
  std::erase(simple, '-');
  EXPECT_EQ(consume(simple, {a}), kExpired);
  // Both plans survive all the refusals above, since none of them got as far as finding a plan.
  EXPECT_EQ(registry_.stored_plan_count(), 2u);

  // Once the plan is found, any refusal discards it.
  const auto p1 = actions(2);
  auto first = insert(p1);
  // Both ids are valid on their own; only the repetition is refused. The next line picks the other
  // action to show that the plan itself is gone.
  EXPECT_EQ(consume(first, {p1[0].action_id, p1[0].action_id}), "The action selection contains a duplicate.");
  EXPECT_EQ(consume(first, {p1[1].action_id}), kExpired);
  auto second = insert(actions(1));
  EXPECT_EQ(consume(second, {a}), "The action selection is invalid.") << "an action of another plan";
  EXPECT_EQ(consume(second, {a}), kExpired);
  auto third = insert(plan);
  // Owner and selection are right and only the generation differs; the fourth plan changes only
  // the owner. Either mismatch alone is enough.
  EXPECT_EQ(consume(third, {a}, 2), "The signed-in account changed. Prepare a new action plan.");
  auto fourth = insert(plan);
  EXPECT_EQ(consume(fourth, {a}, 1, "auth:other"), "The signed-in account changed. Prepare a new action plan.");
}

TEST_F(ActionPlanRegistryTest, APlanLivesSixHundredSeconds) {
  const auto plan = actions(1);
  const auto kept = insert(plan);
  const auto late = insert(plan);
  clock_.advance(std::chrono::seconds(599));
  EXPECT_EQ(consume(kept, {plan[0].action_id}), "ok:1");
  // This brings the age to exactly 600 seconds, which already counts as expired; at 599 the plan
  // was still usable.
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(registry_.stored_plan_count(), 1u) << "still stored until an insert sweeps it";
  EXPECT_EQ(consume(late, {plan[0].action_id}), kExpired);
  const auto swept = insert(plan);
  clock_.advance(std::chrono::seconds(600));
  // The plan in `swept` is now 600 seconds old, so this insert removes it and the one plan left is
  // the new one.
  insert(plan);
  EXPECT_EQ(registry_.stored_plan_count(), 1u);
  EXPECT_EQ(consume(swept, {plan[0].action_id}), kExpired);
}

TEST(IndexActionsById, TheLaterOfTwoWithOneIdWins) {
  auto plan = actions(2);
  plan[1].action_id = plan[0].action_id;
  const auto by_id = index_actions_by_id(plan);
  ASSERT_EQ(by_id.size(), 1u);
  // The second action has task_id 1, because the helper numbers from 0; a 0 here would mean the
  // first had been kept.
  EXPECT_EQ(by_id.at(plan[0].action_id).task_id, 1);
}

}  // namespace
}  // namespace orlix::tasks
