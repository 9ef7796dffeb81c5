#include "orlix/core/uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace orlix::uuid {
namespace {

using namespace std::chrono_literals;

class SettableClock final : public time::Clock {
 public:
  time::Timestamp now() const override { return now_; }
  void set_ms(std::int64_t ms) { now_ = time::Timestamp(std::chrono::milliseconds(ms)); }

 private:
  time::Timestamp now_{};
};

// Checks the 8-4-4-4-12 lower-case hexadecimal form, the version digit and the RFC variant bits.
void expect_well_formed(const std::string& id, char version) {
  ASSERT_EQ(id.size(), 36u) << id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  EXPECT_EQ(id[14], version) << id;
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
}

TEST(Uuid, BothVersionsAreWellFormedAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string v4 = new_v4();
    const std::string v7 = new_v7();
    expect_well_formed(v4, '4');
    expect_well_formed(v7, '7');
    seen.insert(v4);
    seen.insert(v7);
  }
  EXPECT_EQ(seen.size(), 400u);
}

TEST(Uuid, V7StartsWithTheUnixMillisecondsInHex) {
  SettableClock clock;
  clock.set_ms(0x0190a6d25c3e);
  V7Generator generator(clock);
  const std::string id = generator.next();
  EXPECT_EQ(id.substr(0, 13), "0190a6d2-5c3e");
  expect_well_formed(id, '7');
}

TEST(Uuid, V7IdsOfOneGeneratorStrictlyIncrease) {
  SettableClock clock;
  V7Generator generator(clock);
  // Many ids in one millisecond, then a step back of the clock, then later milliseconds.
  const std::int64_t kMillis[] = {1'700'000'000'000, 1'700'000'000'000, 1'699'999'999'000, 1'700'000'000'001,
                                  1'700'000'000'500};
  std::vector<std::string> ids;
  for (std::int64_t ms : kMillis) {
    clock.set_ms(ms);
    for (int i = 0; i < 50; ++i) ids.push_back(generator.next());
  }
  for (std::size_t i = 1; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(ids[i - 1], ids[i]);
    expect_well_formed(ids[i], '7');
  }
  // While the clock stood behind, the ids kept the last millisecond instead of going back.
  EXPECT_EQ(ids[100].substr(0, 13), ids[99].substr(0, 13));
}

}  // namespace
}  // namespace orlix::uuid
