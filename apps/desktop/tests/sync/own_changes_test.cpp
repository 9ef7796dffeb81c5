// The run of this device's own cursors right after a stored cursor, which the pull after a push may skip.
#include "sync/engine/own_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlix::sync::engine {
namespace {

struct RunCase {
  const char* name;
  std::vector<std::int64_t> own;
  std::int64_t after;
  std::int64_t expected;
};

const RunCase kRunCases[] = {
    {"nothing_pushed", {}, 7, 7},
    {"every_cursor_after_is_own", {8, 9, 10}, 7, 10},
    {"from_a_device_that_never_pulled", {1, 2, 3}, 0, 3},
    {"another_change_comes_first", {9, 10}, 7, 7},
    {"another_change_in_the_middle", {8, 9, 11, 12}, 7, 9},
    {"own_cursors_before_the_stored_one", {3, 4, 8}, 7, 8},
    {"given_out_of_order_and_twice", {10, 8, 9, 8}, 7, 10},
};

class OwnChangesRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(OwnChangesRun, EndsAtTheFirstCursorThatIsNotOwn) {
  OwnChanges own;
  for (std::int64_t cursor : GetParam().own) own.add(cursor);
  EXPECT_EQ(own.end_of_run_after(GetParam().after), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnChangesRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::engine
