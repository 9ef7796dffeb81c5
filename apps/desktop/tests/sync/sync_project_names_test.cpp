// Three devices of one account that each make a project of the same name before any of them syncs: whatever
// order their runs take, every device ends with the same name for each project, the three names differ, and
// no device holds a conflict or a change left to send.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

struct ArrivalOrder {
  const char* name;
  // The devices' runs, by index (0 = A, 1 = B, 2 = C), repeated round after round.
  std::vector<int> runs;
};

class SyncProjectNamesTest : public TwoSyncDevicesTest, public ::testing::WithParamInterface<ArrivalOrder> {
 protected:
  SyncProjectNamesTest() : c_(make_device()) {}

  TestApp& device(int index) { return index == 0 ? *a_ : index == 1 ? *b_ : *c_; }

  static void make_errands(TestApp& device, const std::string& which) {
    exec(device,
         "INSERT INTO projects (user_id, owner_key, name, description, created_at, updated_at) "
         "VALUES (?, ?, 'Errands', ?, '2023-11-10T09:00:00+00:00', '2023-11-10T09:00:00+00:00')",
         {db::SqlValue(device.handle.state->user().id), db::SqlValue(std::string(kOwner)),
          db::SqlValue("made on " + which)});
  }
  static std::string one(TestApp& device, std::string_view sql) {
    const auto found = rows(device, sql);
    return found.size() == 1 ? found.front() : "rows: " + std::to_string(found.size());
  }

  std::unique_ptr<TestApp> c_;
};

TEST_P(SyncProjectNamesTest, ThreeDevicesMakingErrandsEndWithTheSameNameForEachProject) {
  const std::array<const char*, 3> names{"A", "B", "C"};
  for (int i = 0; i < 3; ++i) switch_on(device(i));
  for (int i = 0; i < 3; ++i) make_errands(device(i), names[i]);

  for (int round = 0; round < 6; ++round) {
    for (int i : GetParam().runs) {
      SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", device " + names[i]);
      synced(device(i));
    }
  }

  const char* by_object = "SELECT l.object_id || '|' || p.name || '|' || p.description FROM projects p "
                          "JOIN sync_entity_links l ON l.kind = 'project' AND l.local_id = p.id ORDER BY 1";
  const auto on_a = rows(*a_, by_object);
  ASSERT_EQ(on_a.size(), 3u) << ::testing::PrintToString(on_a);
  EXPECT_EQ(rows(*b_, by_object), on_a);
  EXPECT_EQ(rows(*c_, by_object), on_a);
  // The earliest sync id keeps the name; the later ones take the suffixes in the order of their sync ids.
  EXPECT_EQ(rows(*a_, "SELECT p.name FROM projects p JOIN sync_entity_links l ON l.kind = 'project' "
                     "AND l.local_id = p.id ORDER BY l.object_id"),
            (std::vector<std::string>{"Errands", "Errands (2)", "Errands (3)"}));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(one(device(i), "SELECT COUNT(*) FROM sync_conflicts"), "0");
    EXPECT_EQ(one(device(i), "SELECT (SELECT COUNT(*) FROM sync_outbox) + (SELECT COUNT(*) FROM sync_dirty_entities)"),
              "0");
  }
}

const ArrivalOrder kArrivalOrders[] = {
    {"ABC", {0, 1, 2}}, {"ACB", {0, 2, 1}}, {"BAC", {1, 0, 2}},
    {"BCA", {1, 2, 0}}, {"CAB", {2, 0, 1}}, {"CBA", {2, 1, 0}},
    // One device runs twice before the others come round.
    {"AABC", {0, 0, 1, 2}}, {"CCBA", {2, 2, 1, 0}}, {"BACB", {1, 0, 2, 1}},
};

INSTANTIATE_TEST_SUITE_P(Orders, SyncProjectNamesTest, ::testing::ValuesIn(kArrivalOrders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::sync::testing
