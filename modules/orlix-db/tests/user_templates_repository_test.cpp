#include "orlix/db/repository/user_templates.h"

#include <gtest/gtest.h>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::outcome;

class UserTemplateRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::exec(conn_,
                  "DELETE FROM user_templates;"
                  "INSERT INTO user_templates (id, name, prompt_text, is_builtin, sort_order) VALUES "
                  "(7, 'Late', 'p', 0, 5), (9, 'Tie, higher id', 'p', 0, 1), (3, 'Tie, lower id', 'p', 1, 1);");
  }

  Connection conn_ = testing::migrated_memory();
  UserTemplateRepository templates_;
};

TEST_F(UserTemplateRepositoryTest, ListsBySortOrderThenId) {
  auto listed = templates_.list(conn_);
  ASSERT_TRUE(listed) << outcome(listed);
  std::vector<std::int32_t> ids;
  for (const user_template::Model& t : *listed) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 9, 7}));
  EXPECT_TRUE(listed->front().is_builtin);
  EXPECT_EQ(listed->front().extract_fields, "[]");
}

TEST_F(UserTemplateRepositoryTest, GetByIdFindsOneOrNone) {
  auto found = templates_.get_by_id(conn_, 9);
  ASSERT_TRUE(found && *found) << outcome(found);
  EXPECT_EQ((*found)->name, "Tie, higher id");
  EXPECT_EQ(*templates_.get_by_id(conn_, 404), std::nullopt);
}

TEST_F(UserTemplateRepositoryTest, AnUnreadableRowFailsTheList) {
  testing::exec(conn_, "UPDATE user_templates SET name = X'41' WHERE id = 7");
  auto listed = templates_.list(conn_);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), error::ErrorKind::Database);
  EXPECT_EQ(outcome(templates_.get_by_id(conn_, 9)), "ok");
}

}  // namespace
}  // namespace orlix::db
