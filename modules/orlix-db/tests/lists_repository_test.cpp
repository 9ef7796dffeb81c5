/*
 * Exercises ListRepository against a freshly migrated in-memory database, so the three built-in
 * lists are present in each test, next to whatever the test adds. The fixture's helpers create
 * lists and items through the repository itself and turn a failed call into a test failure showing
 * its outcome text. Time comes from a manual clock that the tests advance by hand, which lets
 * timestamps be compared for equality. Several expected ids and row counts rest on the built-in
 * lists holding ids 1 to 3 and starting without items.
 */
#include "orlix/db/repository/lists.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;
using testing::outcome;

class ListRepositoryTest : public ::testing::Test {
 protected:
  // EXPECT is used here because a fatal ASSERT needs a function returning void. After a failure
  // the caller goes on with id 0.
  std::int64_t new_list(std::string_view name) {
    auto made = lists_.create(conn_, name, ListType::General, std::nullopt, std::nullopt);
    EXPECT_TRUE(made) << outcome(made);
    return made ? made->id : 0;
  }

  list_item::Model add(std::int64_t list_id, std::string_view text) {
    auto item = lists_.add_item(conn_, list_id, text, std::nullopt);
    EXPECT_TRUE(item) << outcome(item);
    return item ? *item : list_item::Model{};
  }

  // The item text found for `query`, or "none".
  std::string found(std::int64_t list_id, std::string_view query) {
    // Two levels are checked: the outer result says whether the query ran, the inner optional
    // whether an item matched. No match counts as success and yields "none".
    auto hit = lists_.find_item_by_text(conn_, list_id, query);
    EXPECT_TRUE(hit) << outcome(hit);
    return hit && *hit ? (*hit)->text : "none";
  }

  // Members are built in declaration order, and lists_ is constructed from clock_, so clock_ must
  // stay above it.
  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:05:03+00:00")};
  ListRepository lists_{clock_};
};

TEST_F(ListRepositoryTest, CreateAndListAllByName) {
  auto made = lists_.create(conn_, "Books to lend", ListType::Reading, "for friends", "book");
  ASSERT_TRUE(made) << outcome(made);
  EXPECT_EQ(made->created_at, clock_.now());
  EXPECT_EQ(made->updated_at, std::nullopt);
  EXPECT_EQ(made->description, "for friends");
  EXPECT_EQ(made->icon_emoji, "book");
  // The first 31 characters end right after "Execution Error", which keeps the constraint detail
  // that follows out of the comparison.
  EXPECT_EQ(outcome(lists_.create(conn_, "ideas", ListType::Ideas, std::nullopt, std::nullopt)).substr(0, 31),
            "Database error: Execution Error");  // the built-in "ideas" list exists

  auto all = lists_.list_all(conn_);
  ASSERT_TRUE(all) << outcome(all);
  std::vector<std::string> names;
  for (const list::Model& l : *all) names.push_back(l.name);
  // One created list plus the three built-in ones; the refused second "ideas" left no row behind.
  EXPECT_EQ(names, (std::vector<std::string>{"Books to lend", "groceries", "ideas", "reading"}));
}

TEST_F(ListRepositoryTest, GetOrCreateByNameUsesTheLowercasedName) {
  auto created = lists_.get_or_create_by_name(conn_, "Camping GEAR", ListType::Shopping);
  ASSERT_TRUE(created) << outcome(created);
  EXPECT_EQ(created->name, "camping gear");
  EXPECT_EQ(created->list_type, ListType::Shopping);
  EXPECT_EQ(created->description, std::nullopt);

  // The type argument matters only when a list is made. Here the name matches an existing list, so
  // Ideas is ignored and the list stays Shopping.
  auto again = lists_.get_or_create_by_name(conn_, "CAMPING gear", ListType::Ideas);
  ASSERT_TRUE(again) << outcome(again);
  EXPECT_EQ(again->id, created->id);
  EXPECT_EQ(again->list_type, ListType::Shopping);

  EXPECT_EQ(lists_.get_or_create_by_name(conn_, "Groceries", ListType::General)->id, 1);  // built in
  // Lowercasing has to cover accented letters too, which SQLite's own lower() does not do by
  // default.
  EXPECT_EQ(lists_.get_or_create_by_name(conn_, "ÉTÉ", ListType::General)->name, "été");
  EXPECT_EQ(lists_.get_or_create_by_name(conn_, " padded ", ListType::General)->name, " padded ");  // not trimmed

  // A list created with capitals is not found by its lowercased name; a second, lower-case list is made.
  const std::int64_t capitals = new_list("Work");
  EXPECT_NE(lists_.get_or_create_by_name(conn_, "Work", ListType::General)->id, capitals);
}

TEST_F(ListRepositoryTest, AddItemAppendsAfterTheHighestSortOrder) {
  const std::int64_t list_id = new_list("Chores");
  const list_item::Model first = add(list_id, "  sweep  ");
  EXPECT_EQ(first.sort_order, 1);
  EXPECT_EQ(first.text, "  sweep  ");
  EXPECT_FALSE(first.completed);
  EXPECT_EQ(first.created_at, clock_.now());
  EXPECT_EQ(first.completed_at, std::nullopt);
  add(list_id, "mop");
  // Moves "mop" from 2 to 7 to leave a gap. The next item then gets 7 + 1 = 8, where counting the
  // two rows would have given 3.
  testing::exec(conn_,
                fmt::format("UPDATE list_items SET sort_order = 7 WHERE list_id = {} AND text = 'mop'", list_id));
  EXPECT_EQ(add(list_id, "dust").sort_order, 8);
  EXPECT_EQ(add(1, "milk").sort_order, 1);  // positions are per list

  // The note id is stored as given, with no note 42 set up by this test. The list id below is
  // different: 999 names no list and the insert is refused.
  auto from_note = lists_.add_item(conn_, list_id, "iron", 42);
  ASSERT_TRUE(from_note) << outcome(from_note);
  EXPECT_EQ(from_note->note_id, 42);

  auto items = lists_.list_items(conn_, list_id);
  ASSERT_TRUE(items) << outcome(items);
  std::vector<std::string> texts;
  for (const list_item::Model& item : *items) texts.push_back(item.text);
  // Items come back by sort order: 1, 7, 8, 9.
  EXPECT_EQ(texts, (std::vector<std::string>{"  sweep  ", "mop", "dust", "iron"}));

  auto orphan = lists_.add_item(conn_, 999, "nowhere", std::nullopt);
  ASSERT_FALSE(orphan);
  // A missing list surfaces as a database error here, not as the "Not found" that the item methods
  // report for a missing item.
  EXPECT_EQ(orphan.error().kind(), error::ErrorKind::Database);
}

TEST_F(ListRepositoryTest, FindItemByTextMatchesAFragmentInAnyCase) {
  const std::int64_t list_id = new_list("Shop");
  add(list_id, "Oat MILK");
  add(list_id, "Almond milk");
  add(list_id, "CRÈME fraîche");
  struct Case {
    std::string_view query;
    std::string_view expect;
  };
  // The query is trimmed and case-folded, accents included, before it is looked for inside the
  // item text. A query that is blank after trimming must match nothing, although an empty fragment
  // is contained in every text.
  const Case kCases[] = {
      {"milk", "Oat MILK"},  // both contain it: the lower sort order wins
      {"  ALMOND ", "Almond milk"},
      {"crème", "CRÈME fraîche"},
      {"oat milk", "Oat MILK"},
      {"soy", "none"},
      {"   ", "none"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(found(list_id, c.query), c.expect);
  }
  EXPECT_EQ(found(2, "milk"), "none");  // another list
}

TEST_F(ListRepositoryTest, CompleteUncompleteDeleteAndClear) {
  const std::int64_t list_id = new_list("Chores");
  const list_item::Model sweep = add(list_id, "sweep");
  const list_item::Model mop = add(list_id, "mop");
  add(list_id, "dust");

  clock_.advance(1min);
  auto done = lists_.complete_item(conn_, sweep.id);
  ASSERT_TRUE(done) << outcome(done);
  EXPECT_TRUE(done->completed);
  EXPECT_EQ(done->completed_at, clock_.now());
  clock_.advance(1min);
  // Completing an item twice is no error and replaces the earlier completion time.
  EXPECT_EQ(lists_.complete_item(conn_, sweep.id)->completed_at, clock_.now());  // again: a new time

  // Uncompleting an item that was never completed succeeds and leaves it as it was.
  auto never_done = lists_.uncomplete_item(conn_, mop.id);
  ASSERT_TRUE(never_done) << outcome(never_done);
  EXPECT_FALSE(never_done->completed);
  EXPECT_EQ(never_done->completed_at, std::nullopt);
  ASSERT_TRUE(lists_.complete_item(conn_, mop.id));
  auto undone = lists_.uncomplete_item(conn_, mop.id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->completed_at, std::nullopt);
  EXPECT_EQ(undone->text, "mop");

  EXPECT_EQ(outcome(lists_.complete_item(conn_, 999)), "Not found: List item not found");
  EXPECT_EQ(outcome(lists_.uncomplete_item(conn_, 999)), "Not found: List item not found");

  // Only "sweep" is still completed: "mop" was completed and then undone, and "dust" was never
  // touched. A second call finds nothing to remove and returns 0.
  EXPECT_EQ(*lists_.clear_completed(conn_, list_id), 1u);
  EXPECT_EQ(*lists_.clear_completed(conn_, list_id), 0u);
  EXPECT_EQ(outcome(lists_.delete_item(conn_, mop.id)), "ok");
  EXPECT_EQ(outcome(lists_.delete_item(conn_, mop.id)), "ok");  // already gone
  // "sweep" was cleared and "mop" deleted, which leaves "dust".
  EXPECT_EQ(lists_.list_items(conn_, list_id)->size(), 1u);
  EXPECT_EQ(testing::count_rows(conn_, "lists"), 4);
}

TEST_F(ListRepositoryTest, EditsAnItemsTextOrPositionAndNothingElse) {
  const std::int64_t list_id = new_list("Chores");
  const list_item::Model sweep = add(list_id, "sweep");
  ASSERT_TRUE(lists_.complete_item(conn_, sweep.id));
  // Taken after completion, so the whole-record comparisons below also prove that an edit keeps
  // the completed flag and its time.
  const list_item::Model done = *lists_.get_item(conn_, sweep.id).value();

  clock_.advance(1min);
  // Empty text is accepted and stored.
  auto renamed = lists_.update_item_text(conn_, sweep.id, "");
  ASSERT_TRUE(renamed) << outcome(renamed);
  list_item::Model expected = done;
  expected.text = "";
  EXPECT_EQ(*renamed, expected);
  EXPECT_EQ(outcome(lists_.update_item_text(conn_, 999, "x")), "Not found: List item not found");

  // Negative positions are allowed. A missing item gives false here, while update_item_text
  // reports it as an error.
  EXPECT_EQ(lists_.set_item_sort_order(conn_, sweep.id, -5).value(), true);
  EXPECT_EQ(lists_.set_item_sort_order(conn_, 999, 1).value(), false);
  expected.sort_order = -5;
  EXPECT_EQ(lists_.get_item(conn_, sweep.id).value(), expected);
  EXPECT_EQ(lists_.get_item(conn_, 999).value(), std::nullopt);
}

TEST_F(ListRepositoryTest, GetAndDeleteAListWithItsItems) {
  const std::int64_t list_id = new_list("Chores");
  add(list_id, "sweep");
  add(list_id, "mop");
  auto found = lists_.get_list(conn_, list_id);
  ASSERT_TRUE(found && *found) << outcome(found);
  EXPECT_EQ((*found)->name, "Chores");

  EXPECT_EQ(outcome(lists_.delete_list(conn_, list_id)), "ok");
  EXPECT_EQ(lists_.get_list(conn_, list_id).value(), std::nullopt);
  // Counts the whole table, which works because the built-in lists have no items.
  EXPECT_EQ(testing::count_rows(conn_, "list_items"), 0);
  EXPECT_EQ(outcome(lists_.delete_list(conn_, list_id)), "ok");  // already gone
  EXPECT_EQ(testing::count_rows(conn_, "lists"), 3);
}

}  // namespace
}  // namespace orlix::db
