/*
 * Checks ApiGate's two limits: request tokens that refill with the steady clock, and daily usage
 * in units that resets with the wall clock's UTC day. Both clocks are set by hand, so time passes
 * only where a test moves it and the boundaries can be hit exactly. The tests call check to ask
 * for admission and record_usage to add units, and read the outcome from the error, state() or the
 * status methods. The last test runs check from several threads at once.
 */
#include "orlix/agent/budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::agent {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

// The parse result is dereferenced unchecked, so pass only text that parses.
time::Timestamp at(const char* rfc3339) { return *time::parse_rfc3339(rfc3339); }

// The gate is built from both clocks, so they must stay declared before it: members are
// initialised in order of declaration and destroyed in reverse.
struct GateFixture {
  explicit GateFixture(BudgetConfig budget = {}, const char* wall_now = "2025-03-31T12:00:00Z")
      : wall(at(wall_now)), gate(budget, steady, wall) {}
  // Takes every request token the gate holds now.
  void drain() {
    // Asking for 0 units doesn't push usage over the daily limit, so with usage within it the loop
    // ends when the tokens run out. The steady clock stands still meanwhile, so none come back.
    while (gate.check(0)) {
    }
  }
  time::testing::ManualSteadyClock steady;
  time::testing::ManualClock wall;
  ApiGate gate;
};

// The refill interval is one minute divided by the requests per minute, cut to whole nanoseconds:
// 60 s / 7 gives 8,571,428,571 ns. A rate of 0 gets the interval of rate 1 but holds no tokens.
TEST(ApiGate, StartsFullFromTheBudget) {
  using std::chrono::nanoseconds;
  const struct {
    const char* name;
    BudgetConfig budget;
    nanoseconds refill;
    std::uint32_t tokens;
  } cases[] = {
      {"defaults", {}, nanoseconds(1'000'000'000), 60},
      {"zero_per_minute", {.daily_limit = 5, .requests_per_minute = 0}, nanoseconds(60'000'000'000), 0},
      {"one_per_minute", {.daily_limit = 5, .requests_per_minute = 1}, nanoseconds(60'000'000'000), 1},
      {"seven_per_minute_truncated", {.daily_limit = 5, .requests_per_minute = 7}, nanoseconds(8'571'428'571), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GateFixture f(c.budget);
    const auto s = f.gate.state();
    EXPECT_EQ(s.refill_interval, c.refill);
    EXPECT_EQ(s.available_requests, c.tokens);
    EXPECT_EQ(s.request_cap, c.tokens);
    EXPECT_EQ(s.daily_limit, c.budget.daily_limit);
    EXPECT_EQ(s.used_today, 0u);
    EXPECT_EQ(s.last_refill, f.steady.now());
    EXPECT_EQ(s.current_day, ApiGate::utc_day_number(f.wall.now()));
  }
}

TEST(ApiGate, DayNumbersAreUtc) {
  EXPECT_EQ(ApiGate::utc_day_number(at("1970-01-01T23:59:59Z")), 0u);
  EXPECT_EQ(ApiGate::utc_day_number(at("1970-01-02T00:00:00Z")), 1u);
  // 01:00 at +02:00 is 23:00 UTC on the day before, so both instants fall on 29 February.
  EXPECT_EQ(ApiGate::utc_day_number(at("2024-03-01T01:00:00+02:00")), ApiGate::utc_day_number(at("2024-02-29T12:00:00Z")));
  // Instants before 1970 give day 0 and not a negative or wrapped number.
  EXPECT_EQ(ApiGate::utc_day_number(at("1969-12-31T23:00:00Z")), 0u);
}

TEST(ApiGate, BudgetAdmitsUpToTheLimitAndRefusalsTakeNoToken) {
  GateFixture f;
  f.gate.record_usage(99);
  // 99 + 2 = 101 is over the limit of 100, while 99 + 1 below just reaches it.
  EXPECT_EQ(f.gate.check(2).error(), AgentError::daily_budget_exceeded(99, 100));
  EXPECT_EQ(f.gate.state().available_requests, 60u) << "a refusal takes no token";
  EXPECT_TRUE(f.gate.check(1)) << "exactly reaching the limit is admitted";
  EXPECT_EQ(f.gate.state().available_requests, 59u) << "an admission takes one token, whatever the units";
  EXPECT_TRUE(f.gate.check(1)) << "check never adds usage";
  EXPECT_EQ(f.gate.state().used_today, 99u);
  f.gate.record_usage(1);
  EXPECT_EQ(f.gate.check(1).error().to_string(),
            "Daily API budget exceeded (100/100 units). Resets tomorrow or increase in Settings.");
}

TEST(ApiGate, LargeUnitsDoNotWrapAround) {
  GateFixture f({.daily_limit = 4294967295u, .requests_per_minute = 60});
  f.gate.record_usage(10);
  // In 32 bits, 10 + 4294967295 would wrap to 9 and be admitted.
  EXPECT_FALSE(f.gate.check(4294967295u)) << "used + units is compared in 64 bits";
  f.gate.record_usage(4294967295u);
  EXPECT_EQ(f.gate.state().used_today, 4294967295u) << "recorded usage saturates";
}

// At seven per minute the token is expected after 8571 ms, slightly before the full interval of
// 8571.43 ms, so elapsed time has to count by whole milliseconds for this case to pass.
TEST(ApiGate, TokensRefillInWholeIntervals) {
  const struct {
    const char* name;
    std::uint32_t rpm;
    milliseconds too_soon;
    milliseconds in_time;
  } cases[] = {
      {"sixty_per_minute", 60, milliseconds(999), milliseconds(1000)},
      {"seven_per_minute", 7, milliseconds(8570), milliseconds(8571)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GateFixture f({.daily_limit = 100000, .requests_per_minute = c.rpm});
    f.drain();
    f.steady.advance(c.too_soon);
    // This refused check must not move the time of the last refill, or the short step that follows
    // wouldn't complete the interval.
    EXPECT_EQ(f.gate.check(1).error(), AgentError::rate_limited());
    f.steady.advance(c.in_time - c.too_soon);
    EXPECT_TRUE(f.gate.check(1)) << "partial intervals accumulate until one is whole";
    EXPECT_EQ(f.gate.check(1).error().to_string(), "Too many requests. Please wait a moment and try again.");
  }
}

TEST(ApiGate, IdleTimeRefillsOnlyToTheCap) {
  GateFixture f({.daily_limit = 100000, .requests_per_minute = 60});
  f.drain();
  f.steady.advance(minutes(10));
  // Ten minutes are worth 600 tokens at one per second, but the gate holds no more than 60.
  EXPECT_EQ(f.gate.available_requests(), 60u);
  f.drain();
  EXPECT_EQ(f.gate.state().available_requests, 0u);
}

// After 1500 ms one token is earned and counting restarts at that moment, so 600 ms more is too
// little and 1000 ms is enough. Had the spare 500 ms been kept, the check at 600 ms would pass
// with 1100 ms.
TEST(ApiGate, ARemainderOfAnIntervalIsDropped) {
  GateFixture f({.daily_limit = 100000, .requests_per_minute = 60});
  f.drain();
  f.steady.advance(milliseconds(1500));
  EXPECT_TRUE(f.gate.check(1));
  f.steady.advance(milliseconds(600));
  EXPECT_FALSE(f.gate.check(1)) << "the half second before the refill does not count";
  f.steady.advance(milliseconds(400));
  EXPECT_TRUE(f.gate.check(1));
}

TEST(ApiGate, AStepBackOfTheMonotonicClockEarnsNothing) {
  GateFixture f({.daily_limit = 100, .requests_per_minute = 1});
  f.drain();
  // Five minutes are five intervals at this rate, so using the size of the step without its sign
  // would fill the gate.
  f.steady.advance(-minutes(5));
  EXPECT_EQ(f.gate.available_requests(), 0u);
}

TEST(ApiGate, UsageRecordedAfterMidnightCountsForTheNewDay) {
  GateFixture f({}, "2025-03-31T23:59:59Z");
  f.gate.record_usage(40);
  ASSERT_TRUE(f.gate.check(1));
  f.wall.set(at("2025-04-01T00:00:01Z"));
  // Set up after the clock has moved and before the next gate call, so that it catches the reset
  // message.
  log::testing::LogCapture log("orlix_agent::budget");
  f.gate.record_usage(1);
  // The new day is noticed before the unit is added: 40 is cleared and then 1 counted, giving 1
  // and not 41 or 0.
  EXPECT_EQ(f.gate.used_today(), 1u);
  f.gate.record_usage(1);
  EXPECT_EQ(f.gate.used_today(), 2u);
  EXPECT_EQ(log.count("Daily budget reset"), 1u) << "logged once, at the first day check of the new day";
}

// If the stored day followed the clock back to 31 March, the return to 1 April would look like a
// new day and clear the 5 units.
TEST(ApiGate, AWallClockGoingBackNeverResets) {
  GateFixture f({}, "2025-04-01T08:00:00Z");
  f.gate.record_usage(5);
  f.wall.set(at("2025-03-31T08:00:00Z"));
  EXPECT_EQ(f.gate.used_today(), 5u);
  f.wall.set(at("2025-04-01T09:00:00Z"));
  EXPECT_EQ(f.gate.used_today(), 5u) << "the day did not move back, so coming back is not a new day";
}

TEST(ApiGate, ZeroLimitsRefuseEverything) {
  GateFixture no_budget({.daily_limit = 0, .requests_per_minute = 60});
  EXPECT_EQ(no_budget.gate.check(1).error(), AgentError::daily_budget_exceeded(0, 0));
  // A limit of 0 reports 100 percent, where plain division would be 0 / 0.
  EXPECT_EQ(no_budget.gate.usage_percent(), 100.0f);
  EXPECT_TRUE(no_budget.gate.is_exhausted());

  GateFixture no_rate({.daily_limit = 100, .requests_per_minute = 0});
  EXPECT_EQ(no_rate.gate.check(1).error(), AgentError::rate_limited());
  // 61 minutes hold 61 refill intervals, yet a cap of 0 keeps the gate empty.
  no_rate.steady.advance(minutes(61));
  EXPECT_EQ(no_rate.gate.check(1).error(), AgentError::rate_limited()) << "the cap is 0";
}

TEST(ApiGate, StatusReadsFollowTheCounters) {
  GateFixture f;
  f.gate.record_usage(25);
  EXPECT_EQ(f.gate.usage_percent(), 25.0f);
  EXPECT_FALSE(f.gate.is_exhausted());
  f.gate.record_usage(75);
  EXPECT_EQ(f.gate.usage_percent(), 100.0f);
  EXPECT_TRUE(f.gate.is_exhausted());
  EXPECT_EQ(f.gate.request_cap(), 60u);
  EXPECT_EQ(f.gate.daily_limit(), 100u);
}

// 800 checks compete for 50 tokens. The clock stands still and no usage is recorded, so neither a
// refill nor the daily limit can affect the count; more than 50 admissions would mean that two
// threads took the same token.
TEST(ApiGate, RacingChecksAdmitExactlyTheCap) {
  GateFixture f({.daily_limit = 1000000, .requests_per_minute = 50});
  std::atomic<int> admitted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        if (f.gate.check(1)) admitted.fetch_add(1);
      }
    });
  }
  // All threads must be joined before the totals are read, and before the locals they hold by
  // reference go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(admitted.load(), 50);
  EXPECT_EQ(f.gate.state().available_requests, 0u);
}

}  // namespace
}  // namespace orlix::agent
