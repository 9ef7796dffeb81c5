/*
 * Checks ordering, creation, partial updates and the single default of user templates, on three
 * known rows in a migrated in-memory database. Changes go through the repository; states it would
 * not produce itself, such as two defaults or an unreadable name, are set up with SQL. The manual
 * clock makes the time stamps exact, so whole models can be compared.
 */
#include "orlix/db/repository/user_templates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::outcome;

class UserTemplateRepositoryTest : public ::testing::Test {
 protected:
  // The table is emptied first so that rows from the migrations cannot disturb the expected lists.
  // The insertion order 7, 9, 3 differs from the list order 3, 9, 7, and the two rows with sort
  // order 1 let the id break the tie.
  void SetUp() override {
    testing::exec(conn_,
                  "DELETE FROM user_templates;"
                  "INSERT INTO user_templates (id, name, prompt_text, is_builtin, sort_order) VALUES "
                  "(7, 'Late', 'p', 0, 5), (9, 'Tie, higher id', 'p', 0, 1), (3, 'Tie, lower id', 'p', 1, 1);");
  }

  // "id:default" of every template, in list order.
  std::string defaults() {
    // The inner select sorts before the values are joined, giving for instance "3:0 9:1 7:0" when
    // 9 is the default.
    return testing::value(conn_,
                          "SELECT group_concat(id || ':' || is_default, ' ') FROM "
                          "(SELECT * FROM user_templates ORDER BY sort_order, id)");
  }

  Connection conn_ = testing::migrated_memory();
  testing::ManualClock clock_{testing::at("2026-07-19T08:05:03+00:00")};
  UserTemplateRepository templates_{clock_};
};

TEST_F(UserTemplateRepositoryTest, ListsBySortOrderThenId) {
  auto listed = templates_.list(conn_);
  ASSERT_TRUE(listed) << outcome(listed);
  std::vector<std::int32_t> ids;
  for (const user_template::Model& t : *listed) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 9, 7}));
  EXPECT_TRUE(listed->front().is_builtin);
  // The fixture does not set extract_fields, so this is the column's own default.
  EXPECT_EQ(listed->front().extract_fields, "[]");
}

TEST_F(UserTemplateRepositoryTest, GetByIdFindsOneOrNone) {
  auto found = templates_.get_by_id(conn_, 9);
  ASSERT_TRUE(found && *found) << outcome(found);
  EXPECT_EQ((*found)->name, "Tie, higher id");
  // A missing id is a success holding an empty optional, not an error.
  EXPECT_EQ(*templates_.get_by_id(conn_, 404), std::nullopt);
}

TEST_F(UserTemplateRepositoryTest, AnUnreadableRowFailsTheList) {
  // SQLite keeps a blob as a blob even in a text column, so the name can no longer be decoded as
  // text. The list then fails as a whole rather than leaving the row out, while reading row 9 by
  // itself still works.
  testing::exec(conn_, "UPDATE user_templates SET name = X'41' WHERE id = 7");
  auto listed = templates_.list(conn_);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), error::ErrorKind::Database);
  EXPECT_EQ(outcome(templates_.get_by_id(conn_, 9)), "ok");
}

TEST_F(UserTemplateRepositoryTest, CreateAppendsAfterTheHighestOrder) {
  // The highest sort order is 5, so the new row gets 6. The name keeps its outer spaces and the
  // empty prompt is accepted: nothing is trimmed or validated here.
  auto made = templates_.create(conn_, {.name = " Retro ", .icon = "R", .prompt_text = "", .extract_fields = "[]"});
  ASSERT_TRUE(made) << outcome(made);
  EXPECT_EQ(*made, (user_template::Model{.id = made->id, .name = " Retro ", .icon = "R", .prompt_text = "",
                                         .extract_fields = "[]", .is_builtin = false, .is_default = false,
                                         .sort_order = 6, .created_at = clock_.now(), .updated_at = clock_.now()}));

  // One more than 2147483647 does not fit the 32-bit column value, so the order stays at the
  // maximum. Rows 7 and the new one then tie, and the higher id puts the new one last.
  testing::exec(conn_, "UPDATE user_templates SET sort_order = 2147483647 WHERE id = 7");
  auto last = templates_.create(conn_, {.name = "Last", .icon = "L", .prompt_text = "p", .extract_fields = "[]"});
  ASSERT_TRUE(last) << outcome(last);
  EXPECT_EQ(last->sort_order, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(templates_.list(conn_)->back().id, last->id);

  // With no rows there is no highest order, which is reported as an empty optional, and numbering
  // starts at 1.
  testing::exec(conn_, "DELETE FROM user_templates");
  EXPECT_EQ(templates_.highest_sort_order(conn_).value(), std::nullopt);
  EXPECT_EQ(templates_.create(conn_, {.name = "First", .icon = "F", .prompt_text = "p", .extract_fields = "[]"})
                ->sort_order,
            1);
}

TEST_F(UserTemplateRepositoryTest, UpdateWritesTheGivenColumnsAndStamps) {
  const user_template::Model before = *templates_.get_by_id(conn_, 3).value();
  // Without moving the clock, a stamp written by the update could equal one that was already
  // there.
  clock_.advance(1min);
  // An update with no fields still succeeds and stamps updated_at; the rest of the row must be
  // equal to before.
  auto same = templates_.update(conn_, 3, {});
  ASSERT_TRUE(same) << outcome(same);
  user_template::Model expected = before;
  expected.updated_at = clock_.now();
  EXPECT_EQ(*same, expected);

  // Only the given fields change. A negative sort order is accepted, and a built-in template can
  // be edited and stays built-in.
  auto edited = templates_.update(conn_, 3, {.name = "Renamed", .extract_fields = R"(["a"])", .sort_order = -1});
  ASSERT_TRUE(edited) << outcome(edited);
  EXPECT_EQ(edited->name, "Renamed");
  EXPECT_EQ(edited->extract_fields, R"(["a"])");
  EXPECT_EQ(edited->sort_order, -1);
  EXPECT_TRUE(edited->is_builtin);
  EXPECT_EQ(edited->prompt_text, before.prompt_text);

  EXPECT_EQ(outcome(templates_.update(conn_, 404, {.name = "x"})), "Not found: Template 404 not found");
}

TEST_F(UserTemplateRepositoryTest, MakingADefaultClearsTheOthersAndStampsThem) {
  testing::exec(conn_, "UPDATE user_templates SET is_default = 1 WHERE id IN (3, 7)");
  clock_.advance(1min);
  // Rows 3 and 7 are both defaults beforehand, so the update has to clear more than one. The new
  // time, 08:05:03 plus a minute, must be on three rows: the new default and the two that lost the
  // flag.
  ASSERT_TRUE(templates_.update(conn_, 9, {.is_default = true}));
  EXPECT_EQ(defaults(), "3:0 9:1 7:0");
  EXPECT_EQ(testing::value(conn_, "SELECT COUNT(*) FROM user_templates WHERE updated_at LIKE '2026-07-19T08:06:03%'"),
            "3");

  // Already the default: no other row is touched; setting false leaves none.
  testing::exec(conn_, "UPDATE user_templates SET is_default = 1 WHERE id = 7");
  ASSERT_TRUE(templates_.update(conn_, 9, {.is_default = true}));
  EXPECT_EQ(defaults(), "3:0 9:1 7:1");
  ASSERT_TRUE(templates_.update(conn_, 9, {.is_default = false}));
  EXPECT_EQ(defaults(), "3:0 9:0 7:1");
}

TEST_F(UserTemplateRepositoryTest, AFailedUpdateKeepsTheFormerDefault) {
  // The trigger makes SQLite abort a write of the name 'boom', which fails the update of row 9
  // from inside the database.
  testing::exec(conn_,
                "UPDATE user_templates SET is_default = 1 WHERE id = 3;"
                "CREATE TRIGGER refuse_name BEFORE UPDATE OF name ON user_templates WHEN NEW.name = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'name refused'); END;");
  auto failed = templates_.update(conn_, 9, {.name = "boom", .is_default = true});
  ASSERT_FALSE(failed);
  EXPECT_NE(outcome(failed).find("name refused"), std::string::npos) << outcome(failed);
  // Row 3 is still the default, so clearing the old one and writing the new one stand or fall
  // together. Otherwise a failed update could leave no default at all.
  EXPECT_EQ(defaults(), "3:1 9:0 7:0");
}

// Row 3 is built-in and is deleted like any other. The second call finds nothing and still
// succeeds, leaving two of the three rows.
TEST_F(UserTemplateRepositoryTest, RemoveDeletesAnyRowAndIgnoresAbsentOnes) {
  EXPECT_EQ(outcome(templates_.remove(conn_, 3)), "ok");
  EXPECT_EQ(outcome(templates_.remove(conn_, 3)), "ok");
  EXPECT_EQ(testing::count_rows(conn_, "user_templates"), 2);
}

}  // namespace
}  // namespace orlix::db
