// The steps after an activation and the backoff of failed bootstraps: the loop runs the background step one
// second apart while the account bootstraps and stops on everything else; each failure waits longer.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/testing/log_capture.h"
#include "sync/engine/activation_sync.h"
#include "sync/engine/bootstrap_phase.h"
#include "sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using engine::EngineResult;
using StepResult = EngineResult<std::optional<SyncSummary>>;

// Drives the loop on the test's own thread with a scripted step in place of the real one. A test
// sees two things: how many steps ran, which `run` returns, and how long the loop waited between
// them, which the fixture's steady clock has recorded.
class ActivationSyncTest : public SyncEngineTest {
 protected:
  // Runs the loop for user_1 at generation 1 with a step that records its calls and then does `step`.
  int run(const std::function<StepResult(int call)>& step, std::uint64_t generation = 1) {
    int calls = 0;
    // `generation` goes into the loop and must reach the step unchanged. The lambda may capture
    // locals by reference because the loop returns before `run` does. `++calls` makes the first
    // step call 1, not 0.
    engine::activation_sync_loop(state(), app_->handle.platform.events, kOwner, generation,
                                 [&](const app::AppState&, std::string_view owner, std::uint64_t expected) {
                                   EXPECT_EQ(owner, kOwner);
                                   EXPECT_EQ(expected, generation);
                                   return step(++calls);
                                 });
    return calls;
  }
  // An engaged summary means the step did its work, so the loop may go on; an empty optional ends
  // it, as the case "the step did nothing" shows.
  static StepResult ran() { return std::optional<SyncSummary>(SyncSummary{}); }
  std::vector<std::int64_t> pauses() const { return steady_clock_.sleeps_ms(); }
};

// The third step clears the phase before it returns and no fourth follows, so the loop looks at
// the phase after each step: three steps, two pauses.
TEST_F(ActivationSyncTest, StepsRunOneSecondApartWhileTheAccountBootstraps) {
  set_state("recovery_phase", "bootstrap");
  EXPECT_EQ(run([&](int call) {
              if (call == 3) set_state("recovery_phase", "");
              return ran();
            }),
            3);
  EXPECT_EQ(pauses(), (std::vector<std::int64_t>{1000, 1000}));
}

// Each step that applied workouts tells the front end, as the regular background loop does.
TEST_F(ActivationSyncTest, EveryStepThatChangedWorkoutsAnnouncesIt) {
  set_state("recovery_phase", "bootstrap");
  app_->events.clear();
  // Indexed by `call - 1`: steps 1 and 3 changed workouts and step 2 did not, so three steps give
  // two events.
  const bool fitness_changed[] = {true, false, true};
  EXPECT_EQ(run([&](int call) {
              if (call == 3) set_state("recovery_phase", "");
              SyncSummary summary;
              summary.fitness_changed = fitness_changed[call - 1];
              return StepResult(std::optional<SyncSummary>(summary));
            }),
            3);
  std::size_t announced = 0;
  for (const auto& event : app_->events.events()) announced += event.name == "workouts-updated";
  EXPECT_EQ(announced, 2u);
}

// The phase never leaves "bootstrap" here, so only the cap ends the loop. No pause follows the
// last step: 100 steps, 99 pauses.
TEST_F(ActivationSyncTest, TheLoopEndsAfterAHundredSteps) {
  set_state("recovery_phase", "bootstrap");
  EXPECT_EQ(run([](int) { return ran(); }), 100);
  EXPECT_EQ(pauses().size(), 99u);
}

TEST_F(ActivationSyncTest, TheLoopStopsAtOnce) {
  struct Case {
    const char* name;
    std::function<StepResult(int)> step;
    std::uint64_t generation;
    const char* warning;
  };
  // Each case must end the loop after one step and before any pause. A null `warning` means the
  // log has to stay silent: a busy lock or a lost network is reported as resuming later, while a
  // changed account, an idle step, another generation or a finished bootstrap is a normal end.
  const Case cases[] = {
      {"another process holds the lock", [](int) { return StepResult(SyncEngineError(SyncEngineError::Kind::SyncBusy)); },
       1, "Encrypted sync bootstrap will resume in the background error_code=sync_busy"},
      {"offline", [](int) { return StepResult(SyncEngineError(SyncApiError::network(NetworkErrorKind::Offline))); }, 1,
       "Encrypted sync bootstrap will resume in the background error_code=offline"},
      {"the account changed", [](int) { return StepResult(SyncEngineError(SyncEngineError::Kind::AccountChanged)); }, 1,
       nullptr},
      {"the step did nothing", [](int) { return StepResult(std::optional<SyncSummary>()); }, 1, nullptr},
      {"another session generation", [](int) { return ran(); }, 2, nullptr},
      {"the bootstrap is done", [this](int) {
         set_state("recovery_phase", "");
         return ran();
       }, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so that the loop has a reason to go on and only the case's own step
    // or generation can stop it.
    set_state("recovery_phase", "bootstrap");
    app::testing::LogCapture logs("orlix::sync::engine");
    // This holds for generation 2 as well: the step still runs once with that number, and the loop
    // stops afterwards.
    EXPECT_EQ(run(c.step, c.generation), 1);
    EXPECT_TRUE(pauses().empty());
    if (c.warning) {
      EXPECT_EQ(logs.messages(), (std::vector<std::string>{c.warning}));
    } else {
      EXPECT_TRUE(logs.messages().empty());
    }
  }
}

// A shutdown during the pause between steps ends the loop at once.
TEST_F(ActivationSyncTest, AShutdownDuringThePauseEndsTheLoop) {
  set_state("recovery_phase", "bootstrap");
  // The hook shuts the runtime down as the first pause begins. That pause is recorded with its
  // full 1000 ms, but no second step follows it.
  steady_clock_.on_sleep = [this] { app_->runtime.shutdown(); };
  EXPECT_EQ(run([](int) { return ran(); }), 1);
  EXPECT_EQ(pauses(), (std::vector<std::int64_t>{1000}));
}

TEST_F(ActivationSyncTest, SigningOutStopsTheLoop) {
  set_state("recovery_phase", "bootstrap");
  EXPECT_EQ(run([&](int) {
              // The sign-out happens inside the step, which still reports success and leaves the
              // phase alone, so the loop has to notice the ended session by itself.
              EXPECT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
              return ran();
            }),
            1);
}

TEST_F(ActivationSyncTest, QueuingRunsTheLoopInTheBackground) {
  // With the phase empty the loop ends after its first step. That matters here, since a second
  // `set_value` on the same promise would throw.
  set_state("recovery_phase", "");
  std::promise<std::string> called;
  auto account = engine::current_sync_account(state());
  ASSERT_TRUE(account);
  engine::queue_activation_sync(app_->handle, *account, 1,
                                [&](const app::AppState&, std::string_view owner, std::uint64_t) {
                                  called.set_value(std::string(owner));
                                  return ran();
                                });
  auto future = called.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(future.get(), kOwner);
}

// The delay after each failed bootstrap doubles from 60 s up to an hour; attempts stop counting at 16.
TEST_F(ActivationSyncTest, FailedBootstrapsBackOff) {
  constexpr std::int64_t kNow = 1'700'000'000;
  const std::int64_t expected_delays[] = {60, 120, 240, 480, 960, 1920, 3600, 3600};
  // `kNow` stays fixed, so the stored retry time shows the delay itself. Attempt 3 waits 60 * 2 *
  // 2 = 240 s; attempt 7 would wait 3840 s and is held at 3600.
  for (std::uint32_t attempt = 1; attempt <= 8; ++attempt) {
    SCOPED_TRACE(attempt);
    auto recorded = engine::record_failed_bootstrap(db(), kOwner, kNow);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, attempt);
    EXPECT_EQ(state_of("bootstrap_attempts"), std::to_string(attempt));
    EXPECT_EQ(state_of("bootstrap_retry_at"), std::to_string(kNow + expected_delays[attempt - 1]));
  }
  struct Case {
    const char* stored;
    std::uint32_t attempts;
  };
  // A stored 15 becomes 16 and 16 stays there, as does 4294967295, the largest 32-bit value, which
  // must not wrap to 0. Text that is no such number (one above that, negative, a word, empty)
  // counts as no earlier failure, so the result is 1.
  for (const Case& c : {Case{"15", 16}, Case{"16", 16}, Case{"4294967295", 16}, Case{"4294967296", 1},
                        Case{"-1", 1}, Case{"three", 1}, Case{"", 1}}) {
    SCOPED_TRACE(c.stored);
    set_state("bootstrap_attempts", c.stored);
    auto recorded = engine::record_failed_bootstrap(db(), kOwner, kNow);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, c.attempts);
  }
  EXPECT_EQ(state_of("recovery_phase"), std::nullopt) << "the phase is the cycle's to set";
}

TEST_F(ActivationSyncTest, EnteringAndLeavingThePhaseResetTheBackoff) {
  ASSERT_TRUE(engine::enter_bootstrap_phase(db(), kOwner));
  ASSERT_TRUE(engine::record_failed_bootstrap(db(), kOwner, 100));
  EXPECT_EQ(state_of("recovery_phase"), "bootstrap");
  EXPECT_EQ(state_of("bootstrap_attempts"), "1");
  // Leaving stores an empty phase and "0" for both backoff values rather than removing them, so
  // the failure recorded above no longer delays a later bootstrap.
  ASSERT_TRUE(engine::leave_bootstrap_phase(db(), kOwner));
  EXPECT_EQ(state_of("recovery_phase"), "");
  EXPECT_EQ(state_of("bootstrap_attempts"), "0");
  EXPECT_EQ(state_of("bootstrap_retry_at"), "0");
}

}  // namespace
}  // namespace orlix::sync::testing
