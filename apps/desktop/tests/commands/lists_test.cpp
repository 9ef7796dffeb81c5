// The list commands through the dispatcher on a migrated database: the seeded lists, list and item edits,
// ticking, reordering, clearing, and how missing rows and bad arguments answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lists/list_edits.h"
#include "support/fitness_app_test.h"

namespace orlix::commands {
namespace {

using namespace std::chrono_literals;

// Lists and items are built here through the dispatcher, so a helper fails the test when the
// command itself fails, while item_orders reads the table directly and does not depend on
// get_list. Names and texts go into the JSON unescaped, so callers must pass text without quotes
// or backslashes.
class ListCommandsTest : public orlix::testing::FitnessAppTest {
 protected:
  // A new list's id.
  std::int64_t new_list(std::string_view name) {
    // In a format string a doubled brace stands for one literal brace: "Chores" is sent as
    // {"input":{"name":"Chores"}}.
    return ok_value("create_list", fmt::format(R"({{"input":{{"name":"{}"}}}})", name))["id"].get<std::int64_t>();
  }
  // A new item of the list, as replied.
  json::Value add(std::int64_t list_id, std::string_view text) {
    return ok_value("add_list_item", fmt::format(R"({{"listId":{},"input":{{"text":"{}"}}}})", list_id, text));
  }
  // Gives "text=order" pairs in the order the items were created, whatever their sort order, so a
  // reordering changes the numbers but not the positions: "a=7 b=-2 c=3".
  std::string item_orders(std::int64_t list_id) {
    return text("SELECT group_concat(text || '=' || sort_order, ' ') FROM (SELECT * FROM list_items WHERE list_id = " +
                std::to_string(list_id) + " ORDER BY id)");
  }
};

TEST_F(ListCommandsTest, ANewDatabaseHasItsThreeEmptyLists) {
  const json::Value lists = ok_value("list_lists", "{}");
  // Ends the test on a wrong count, since the loop below indexes three entries.
  ASSERT_EQ(lists.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"groceries", "shopping"}, {"ideas", "general"}, {"reading", "reading"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lists[i]["list"]["name"], expected[i].first);
    EXPECT_EQ(lists[i]["list"]["listType"], expected[i].second);
    // Compared with an empty array, not by size, so a null would fail here.
    EXPECT_EQ(lists[i]["items"], json::Value::array());
    EXPECT_EQ(lists[i]["totalItems"], 0);
    EXPECT_EQ(lists[i]["completedItems"], 0);
  }
}

TEST_F(ListCommandsTest, CreateListStoresWhatItIsGiven) {
  // The whole reply is compared as text, which also fixes the order of its members and that unset
  // fields are written as null. Id 4 follows the three seeded lists.
  EXPECT_EQ(app.call("create_list", R"({"input":{"name":"Books"}})"),
            R"(ok:{"id":4,"name":"Books","listType":"general","description":null,"iconEmoji":null,)"
            R"("createdAt":"2025-03-31T10:00:00+00:00","updatedAt":null})");
  const std::string twice = app.call("create_list", R"({"input":{"name":"Books"}})");
  EXPECT_TRUE(twice.starts_with("err:Database error: ")) << twice;
  // "books" is accepted next to "Books", so names clash only when their case matches too. The type
  // is read in any case and replied in lower case, and an empty description stays "" instead of
  // becoming null.
  const json::Value lower = ok_value("create_list", R"({"input":{"name":"books","listType":"SHOPPING",)"
                                                    R"("description":"","iconEmoji":"cart"}})");
  EXPECT_EQ(lower["listType"], "shopping");
  EXPECT_EQ(lower["description"], "");
  EXPECT_EQ(lower["iconEmoji"], "cart");
  // The input may also be an array that gives the fields by position, name first and type second.
  // "groceries" is not a known type and becomes "general" without an error.
  EXPECT_EQ(ok_value("create_list", R"({"input":["Courses","groceries",null,null]})")["listType"], "general");
  const json::Value names = ok_value("list_lists", "{}");
  std::vector<std::string> listed;
  for (const auto& l : names) listed.push_back(l["list"]["name"].get<std::string>());
  // Names sort by byte, so capitals come before lower case: "Courses" stands ahead of "books".
  // Three seeded and three created names also show that the refused duplicate left no row.
  EXPECT_EQ(listed, (std::vector<std::string>{"Books", "Courses", "books", "groceries", "ideas", "reading"}));
}

TEST_F(ListCommandsTest, ItemsGoAfterTheHighestOrderAndTickBothWays) {
  const std::int64_t list = new_list("Chores");
  const json::Value first = add(list, "sweep");
  EXPECT_EQ(first["sortOrder"], 1);
  EXPECT_EQ(first["noteId"], nullptr);
  EXPECT_EQ(first["completed"], false);
  EXPECT_EQ(first["completedAt"], nullptr);
  const std::int64_t id = first["id"].get<std::int64_t>();
  add(list, "mop");
  add(list, "dust");
  // Leaves sweep at 1, dust at 3 and mop at 5, so that the possible rules give different answers:
  // one more than the last item added, or than the number of items, would be 4, while one more
  // than the highest order is 6.
  exec(fmt::format("UPDATE list_items SET sort_order = CASE text WHEN 'mop' THEN 5 WHEN 'dust' THEN 3 END "
                   "WHERE list_id = {} AND text IN ('mop', 'dust')",
                   list));
  EXPECT_EQ(add(list, "iron")["sortOrder"], 6);

  const std::string item = fmt::format(R"({{"itemId":{}}})", id);
  const json::Value done = ok_value("complete_list_item", item);
  EXPECT_EQ(done["completed"], true);
  EXPECT_EQ(done["completedAt"], "2025-03-31T10:00:00+00:00");
  app.clock.advance(90s);
  // Ticking an item that is already ticked stamps it again: 90 seconds after 10:00:00 is 10:01:30.
  EXPECT_EQ(ok_value("complete_list_item", item)["completedAt"], "2025-03-31T10:01:30+00:00");

  // The edit changes the text alone, and an empty text is allowed. The tick, its time and the
  // order must come back as they were.
  const json::Value renamed =
      ok_value("update_list_item", fmt::format(R"({{"itemId":{},"text":""}})", id));
  EXPECT_EQ(renamed["text"], "");
  EXPECT_EQ(renamed["completed"], true);
  EXPECT_EQ(renamed["sortOrder"], 1);
  EXPECT_EQ(renamed["completedAt"], "2025-03-31T10:01:30+00:00");

  const json::Value reopened = ok_value("uncomplete_list_item", item);
  EXPECT_EQ(reopened["completed"], false);
  EXPECT_EQ(reopened["completedAt"], nullptr);

  const json::Value listed = ok_value("get_list", fmt::format(R"({{"id":{}}})", list));
  EXPECT_EQ(listed["totalItems"], 4);
  EXPECT_EQ(listed["completedItems"], 0);
  EXPECT_EQ(listed["items"][0]["id"], id);
  // Items are listed by sort order: sweep 1, dust 3, mop 5, iron 6.
  EXPECT_EQ(listed["items"][3]["text"], "iron");
}

TEST_F(ListCommandsTest, AMissingListOrItemIsNotFoundForTheCaller) {
  using Kind = lists::ListFailureKind;
  // The list functions are called directly here, because a reply through the dispatcher is plain
  // text and does not carry the failure kind.
  const app::AppState& state = *app.handle.state;
  // A result that holds a value becomes an empty optional, so success can be compared with
  // std::nullopt in the same way as a failure with its kind.
  const auto kind_of = [](const auto& done) { return done ? std::optional<Kind>() : done.error().kind(); };
  EXPECT_EQ(kind_of(lists::find_with_items(state, 999)), Kind::NotFound);
  EXPECT_EQ(kind_of(lists::edit_item_text(state, 999, "x")), Kind::NotFound);
  EXPECT_EQ(kind_of(lists::tick_item(state, 999, true)), Kind::NotFound);
  // Clearing a list that does not exist is a success with nothing to remove, unlike reading or
  // editing a missing row.
  EXPECT_EQ(kind_of(lists::clear_completed(state, 999)), std::nullopt);
}

TEST_F(ListCommandsTest, MissingRowsAndBadArguments) {
  // Reading, editing or ticking a missing row is an error, while deleting or clearing one
  // succeeds, so those can be repeated. Replies are compared whole, so a change of wording in an
  // argument error fails here as well.
  const struct {
    const char* command;
    const char* args;
    const char* reply;
  } cases[] = {
      {"get_list", R"({"id":999})", "err:List not found"},
      {"delete_list", R"({"id":999})", "ok:null"},
      {"update_list_item", R"({"itemId":999,"text":"x"})", "err:Not found: List item not found"},
      {"complete_list_item", R"({"itemId":999})", "err:Not found: List item not found"},
      {"uncomplete_list_item", R"({"itemId":999})", "err:Not found: List item not found"},
      {"delete_list_item", R"({"itemId":999})", "ok:null"},
      {"clear_completed_items", R"({"listId":999})", "ok:0"},
      {"update_list_item", R"({"itemId":1.5,"text":"x"})",
       "err:invalid args `itemId` for command `update_list_item`: invalid type: floating point `1.5`, expected i64"},
      {"update_list_item", R"({"itemId":1})",
       "err:invalid args `text` for command `update_list_item`: command update_list_item missing required key text"},
      {"reorder_list_items", R"({"input":{}})",
       "err:invalid args `input` for command `reorder_list_items`: missing field `orders`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(app.call(c.command, c.args), c.reply);
  }
  // The database refuses an item whose list does not exist. Its message is checked by prefix
  // alone, and the count below shows that no row stayed behind.
  const std::string orphan = app.call("add_list_item", R"({"listId":999,"input":{"text":"nowhere"}})");
  EXPECT_TRUE(orphan.starts_with("err:Database error: ")) << orphan;
  EXPECT_EQ(text("SELECT COUNT(*) FROM list_items"), "0");
}

TEST_F(ListCommandsTest, DeletingAListTakesItsItems) {
  const std::int64_t list = new_list("Chores");
  add(list, "sweep");
  add(list, "mop");
  EXPECT_EQ(app.call("delete_list", fmt::format(R"({{"id":{}}})", list)), "ok:null");
  EXPECT_EQ(app.call("get_list", fmt::format(R"({{"id":{}}})", list)), "err:List not found");
  EXPECT_EQ(app.call("clear_completed_items", fmt::format(R"({{"listId":{}}})", list)), "ok:0");
  // Counting the whole table is enough, as the seeded lists hold no items.
  EXPECT_EQ(text("SELECT COUNT(*) FROM list_items"), "0");
}

TEST_F(ListCommandsTest, ReorderAppliesKnownPairsAndRefusesMalformedOnes) {
  const std::int64_t list = new_list("Chores");
  const auto a = add(list, "a")["id"].get<std::int64_t>();
  const auto b = add(list, "b")["id"].get<std::int64_t>();
  add(list, "c");
  // Pairs are applied in the order given: a is set to 3 and then to 7, the unknown id 99999 is
  // passed over, and b takes a negative order. The item c is not named and keeps its 3.
  EXPECT_EQ(app.call("reorder_list_items",
                     fmt::format(R"({{"input":{{"orders":[[{},3],[99999,1],[{},-2],[{},7]]}}}})", a, b, a)),
            "ok:null");
  EXPECT_EQ(item_orders(list), "a=7 b=-2 c=3");

  // A pair must have exactly two numbers and the order must fit a signed 32-bit integer, whose
  // largest value is 2147483647. The second input puts a well-formed pair before a short one; the
  // orders checked after the loop show that no part of it was applied.
  for (const char* bad : {R"({"input":{"orders":[[1,2,3]]}})", R"({"input":{"orders":[[1,2],[3]]}})",
                          R"({"input":{"orders":[[1,2147483648]]}})", R"({})"}) {
    SCOPED_TRACE(bad);
    const std::string reply = app.call("reorder_list_items", bad);
    EXPECT_TRUE(reply.starts_with("err:invalid args `input` for command `reorder_list_items`: ")) << reply;
  }
  EXPECT_EQ(item_orders(list), "a=7 b=-2 c=3");
}

TEST_F(ListCommandsTest, ClearingRemovesOnlyTheCompletedItems) {
  const std::int64_t list = new_list("Chores");
  for (const char* t : {"a", "b", "c"}) add(list, t);
  exec(fmt::format("UPDATE list_items SET completed = 1 WHERE list_id = {} AND text IN ('a', 'c')", list));
  EXPECT_EQ(app.call("clear_completed_items", fmt::format(R"({{"listId":{}}})", list)), "ok:2");
  // The remaining item keeps its order of 2: clearing does not renumber what is left.
  EXPECT_EQ(item_orders(list), "b=2");
}

TEST_F(ListCommandsTest, AnUnreadableListTypeIsADatabaseError) {
  // Written past the commands, since create_list turns an unknown type into "general". On reading,
  // the same kind of value is an error, and one such row fails the whole listing.
  exec("UPDATE lists SET list_type = 'chores' WHERE name = 'ideas'");
  const std::string reply = app.call("list_lists", "{}");
  EXPECT_TRUE(reply.starts_with("err:Database error: ")) << reply;
  EXPECT_NE(reply.find("unexpected value for ListType enum: chores"), std::string::npos) << reply;
}

}  // namespace
}  // namespace orlix::commands
