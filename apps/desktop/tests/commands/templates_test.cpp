// The note template commands through the dispatcher on a migrated database with its seven built-in templates:
// ordering, the one default, built-in rows kept, unreadable field lists, and concurrent default switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fitness_app_test.h"
#include "templates/template_edits.h"

namespace orlix::commands {
namespace {

using namespace std::chrono_literals;

// The migrated rows have ids 1 to 7 with row 1 as the default, and the tests below lean on both
// facts, for instance when they expect the next id to be 8 or name row 2 as a built-in.
class TemplateCommandsTest : public orlix::testing::FitnessAppTest {
 protected:
  json::Value create(std::string_view name) {
    return ok_value("create_template",
                    json::Value{{"name", name}, {"icon", "T"}, {"promptText", "p"}, {"extractFields", {"title"}}}
                        .dump());
  }
  // The names of list_templates, in order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& t : ok_value("list_templates", "{}")) out.push_back(t["name"].get<std::string>());
    return out;
  }
  // Ids of all default rows joined by commas, so "1" proves exactly one default and "3,5" shows
  // two at once. It reads the table directly, which also exposes states the commands themselves
  // would not report.
  std::string defaults() { return text("SELECT group_concat(id, ',') FROM user_templates WHERE is_default = 1"); }
};

// Deleting the rows does not reset the id counter, so the first new template gets id 8, not 1. Its
// sort order is one above the highest present, with an empty table counting as 0, hence 1. The
// reply is compared as text, so its key order is checked as well.
TEST_F(TemplateCommandsTest, AnEmptyTableListsNothingAndStartsAtOne) {
  exec("DELETE FROM user_templates");
  EXPECT_EQ(app.call("list_templates", "{}"), "ok:[]");
  EXPECT_EQ(app.call("create_template", R"({"name":"A","icon":"","promptText":"","extractFields":[]})"),
            R"(ok:{"id":8,"name":"A","icon":"","promptText":"","extractFields":[],"isBuiltin":false,)"
            R"("isDefault":false,"sortOrder":1})");
  // The list is stored as JSON text, so an empty one is "[]" in the column and not an empty string
  // or NULL.
  EXPECT_EQ(text("SELECT extract_fields FROM user_templates"), "[]");
}

TEST_F(TemplateCommandsTest, NewTemplatesGoLastAndMoveByTheirOrder) {
  const json::Value retro = create("Retro");
  // The built-in templates end at order 6, so the next one is 7.
  EXPECT_EQ(retro["sortOrder"], 7);
  EXPECT_EQ(retro["extractFields"], json::Value({"title"}));
  EXPECT_EQ(names().back(), "Retro");
  const std::string id = std::to_string(retro["id"].get<int>());

  // Negative orders are accepted as they are, and -1 sorts ahead of every built-in row.
  EXPECT_EQ(ok_value("update_template", R"({"id":)" + id + R"(,"sortOrder":-1})")["sortOrder"], -1);
  EXPECT_EQ(names().front(), "Retro");
  ok_value("update_template", R"({"id":)" + id + R"(,"sortOrder":2})");  // "Daily Standup" has 2 too
  const auto listed = names();
  // Takes places 1 to 3 of the list. With both at order 2, the built-in "Daily Standup" stays
  // ahead of the newer "Retro", so a tie has a fixed result.
  EXPECT_EQ(std::vector<std::string>(listed.begin() + 1, listed.begin() + 4),
            (std::vector<std::string>{"Meeting Notes", "Daily Standup", "Retro"}));
}

TEST_F(TemplateCommandsTest, UpdatesWriteTheGivenFieldsAndKeepOneDefault) {
  EXPECT_EQ(defaults(), "1");
  // Read from row 1 but also compared with row 2 further down, which works because the migration
  // gives both the same time.
  const std::string before = text("SELECT updated_at FROM user_templates WHERE id = 1");
  // Moves the clock from 10:00 to 11:00, so that a row written from here on can be told from an
  // untouched one.
  app.clock.advance(1h);

  // An update that names no field changes no value, yet it still stamps updated_at.
  const json::Value same = ok_value("update_template", R"({"id":3})");
  EXPECT_EQ(same["name"], "Daily Standup");
  EXPECT_EQ(text("SELECT updated_at FROM user_templates WHERE id = 3"), "2025-03-31T11:00:00+00:00");

  const json::Value standup = ok_value(
      "update_template", R"({"id":3,"name":"Standup","promptText":"Short","extractFields":["a"],"isDefault":true})");
  EXPECT_EQ(standup["name"], "Standup");
  EXPECT_EQ(standup["promptText"], "Short");
  EXPECT_EQ(standup["extractFields"], json::Value({"a"}));
  EXPECT_EQ(standup["isBuiltin"], true);
  EXPECT_EQ(standup["isDefault"], true);
  EXPECT_EQ(defaults(), "3");
  // Losing the default is a write too: row 1 gets a new time, while row 2, which was not the
  // default, keeps its old one.
  EXPECT_NE(text("SELECT updated_at FROM user_templates WHERE id = 1"), before);
  EXPECT_EQ(text("SELECT updated_at FROM user_templates WHERE id = 2"), before);

  // Plants a second default behind the commands' back. It is the probe for the next call: if that
  // call cleared the other rows again, 5 would vanish from the list.
  exec("UPDATE user_templates SET is_default = 1 WHERE id = 5");
  ok_value("update_template", R"({"id":3,"isDefault":true})");  // already the default: nobody else changes
  EXPECT_EQ(defaults(), "3,5");
  // Switching the flag off touches this row alone and appoints no successor.
  ok_value("update_template", R"({"id":3,"isDefault":false})");
  EXPECT_EQ(defaults(), "5");
}

TEST_F(TemplateCommandsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = templates::TemplateFailureKind;
  const app::AppState& state = *app.handle.state;
  // Turns a result into its failure kind, with nullopt for success, so one comparison covers both
  // outcomes.
  const auto kind_of = [](const auto& done) { return done ? std::optional<Kind>() : done.error().kind(); };
  EXPECT_EQ(kind_of(templates::find(state, 99)), Kind::NotFound);
  EXPECT_EQ(kind_of(templates::edit(state, 99, {.name = "x"})), Kind::NotFound);
  EXPECT_EQ(kind_of(templates::remove(state, 99)), Kind::NotFound);
  EXPECT_EQ(kind_of(templates::remove(state, 2)), Kind::BuiltInRefused);
  // Row 2 can still be found, so the refused removal left it in place.
  EXPECT_EQ(kind_of(templates::find(state, 2)), std::nullopt);
}

// The replies are compared word for word. A missing template reads differently per command:
// get_template answers without the "Not found:" prefix that update and delete carry. The id
// 2147483648 is one more than an i32 can hold, so it fails while the arguments are read, before a
// lookup.
TEST_F(TemplateCommandsTest, BuiltInsAreKeptAndMissingOnesAnswerTheirTexts) {
  const struct {
    const char* command;
    const char* args;
    const char* reply;
  } cases[] = {
      {"get_template", R"({"id":99})", "err:Template not found"},
      {"update_template", R"({"id":99,"name":"x"})", "err:Not found: Template 99 not found"},
      {"delete_template", R"({"id":99})", "err:Not found: Template 99 not found"},
      {"delete_template", R"({"id":2})", "err:Validation error: Cannot delete built-in templates"},
      {"get_template", R"({"id":2147483648})",
       "err:invalid args `id` for command `get_template`: invalid value: integer `2147483648`, expected i32"},
      {"create_template", R"({"name":"A","icon":"","promptText":"","extractFields":[1]})",
       "err:invalid args `extractFields` for command `create_template`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(app.call(c.command, c.args), c.reply);
  }
  // Still seven rows: the refused delete removed none and the refused create added none.
  EXPECT_EQ(text("SELECT COUNT(*) FROM user_templates"), "7");

  const std::string mine = std::to_string(create("Mine")["id"].get<int>());
  EXPECT_EQ(app.call("delete_template", R"({"id":)" + mine + "}"), "ok:null");
  EXPECT_EQ(app.call("get_template", R"({"id":)" + mine + "}"), "err:Template not found");
}

TEST_F(TemplateCommandsTest, AnUnreadableFieldListRepliesAnEmptyOneEverywhere) {
  // Plain words with a comma are not JSON, so this value cannot be parsed as a list.
  exec("UPDATE user_templates SET extract_fields = 'title, tags' WHERE id = 4");
  EXPECT_EQ(ok_value("get_template", R"({"id":4})")["extractFields"], json::Value::array());
  // Row 4 is fourth in the sort order, hence index 3.
  EXPECT_EQ(ok_value("list_templates", "{}")[3]["extractFields"], json::Value::array());
  EXPECT_EQ(ok_value("update_template", R"({"id":4,"name":"Ideas"})")["extractFields"], json::Value::array());
  // Renaming the template did not write the empty list back, so the unreadable text stays in the
  // column for a later repair.
  EXPECT_EQ(text("SELECT extract_fields FROM user_templates WHERE id = 4"), "title, tags");
}

TEST_F(TemplateCommandsTest, ConcurrentDefaultSwitchesLeaveExactlyOne) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::thread> switches;
    for (int id = 2; id <= 7; ++id) {
      // The id is captured by value because the loop variable changes while the threads run.
      switches.emplace_back([this, id] {
        const auto r = app.respond("update_template", fmt::format(R"({{"id":{},"isDefault":true}})", id));
        EXPECT_TRUE(r.ok) << r.body;
      });
    }
    for (auto& t : switches) t.join();
    // Which thread writes last is left open, so the count is checked and not an id.
    EXPECT_EQ(text("SELECT COUNT(*) FROM user_templates WHERE is_default = 1"), "1");
    // In SQLite the comparison yields 1 or 0, so this makes row 1 the sole default again. No
    // thread asks for row 1, so each round starts with a default that has to be displaced.
    exec("UPDATE user_templates SET is_default = (id = 1)");
  }
}

}  // namespace
}  // namespace orlix::commands
