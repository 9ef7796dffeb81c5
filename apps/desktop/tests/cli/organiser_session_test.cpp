// Lists, contacts and note templates end to end: one orlix-cli session, signed out, on a temporary HOME with a
// fresh database, doing what a typed "add milk to my shopping list" asks, then a contact and a template.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_session.h"
#include "orlix/json/convert.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Sends one fixed script of requests through a single session and checks the replies by index, so
// the order of the requests and the ids of a fresh database are both part of the test. Later
// requests use rows that earlier ones created or changed: the item added first is read, completed
// and cleared, and the new contact is looked up by mention. The new template becomes the default
// and is then deleted.
TEST(OrganiserSession, ListsContactsAndTemplatesThroughTheDispatcher) {
  TempDir home;
  const std::vector<std::string> commands = {
      cli_request("list_lists", "{}"),
      cli_request("add_list_item", R"({"listId":1,"input":{"text":"milk"}})"),
      cli_request("get_list", R"({"id":1})"),
      cli_request("complete_list_item", R"({"itemId":1})"),
      cli_request("clear_completed_items", R"({"listId":1})"),
      cli_request("create_contact", R"({"input":{"name":"Ana","email":"ana@example.com"}})"),
      cli_request("resolve_contact", R"({"nameOrMention":"@ana"})"),
      cli_request("create_template", R"({"name":"Retro","icon":"R","promptText":"Keep it short","extractFields":["title"]})"),
      cli_request("update_template", R"({"id":8,"isDefault":true})"),
      cli_request("list_templates", "{}"),
      cli_request("delete_template", R"({"id":8})"),
      cli_request("list_templates", "{}"),
  };
  std::string input;
  for (const auto& c : commands) input += c + "\n";
  const ProcessResult r = run_cli_session(home.path(), input, {{"SPDLOG_LEVEL", "warn"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<json::Value> a = json_lines_of(r.out);
  // Every check below indexes by request, so a missing or extra line has to stop the test here.
  ASSERT_EQ(a.size(), commands.size()) << r.out << r.err;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].contains("ok")) << commands[i] << " -> " << a[i];

  const json::Value& groceries = a[0]["ok"][0]["list"];
  EXPECT_EQ(groceries["name"], "groceries");
  EXPECT_EQ(groceries["listType"], "shopping");
  EXPECT_EQ(a[1]["ok"]["text"], "milk");
  EXPECT_EQ(a[1]["ok"]["sortOrder"], 1);
  EXPECT_EQ(a[2]["ok"]["items"][0]["text"], "milk");
  EXPECT_EQ(a[2]["ok"]["totalItems"], 1);
  EXPECT_EQ(a[3]["ok"]["completed"], true);
  EXPECT_TRUE(a[3]["ok"]["completedAt"].is_string());
  // The reply is the number of items removed: the one completed above.
  EXPECT_EQ(a[4]["ok"], 1);

  // "@ana" finds the contact "Ana": the mention sign is dropped and case is ignored.
  EXPECT_EQ(a[6]["ok"]["id"], a[5]["ok"]["id"]);
  EXPECT_EQ(a[6]["ok"]["email"], "ana@example.com");
  EXPECT_EQ(a[6]["ok"]["preferredChannel"], "email");

  // Seven templates exist beforehand, so the new one sorts at 7, counted from 0, and has id 8.
  EXPECT_EQ(a[7]["ok"]["sortOrder"], 7);
  EXPECT_EQ(a[8]["ok"]["isDefault"], true);
  std::vector<std::string> defaults;
  for (const auto& t : a[9]["ok"]) {
    if (t["isDefault"] == true) defaults.push_back(t["name"].get<std::string>());
  }
  // Making one template the default takes the mark from the others.
  EXPECT_EQ(defaults, std::vector<std::string>{"Retro"});
  EXPECT_EQ(a[9]["ok"].size(), 8u);
  EXPECT_EQ(a[10]["ok"], nullptr);
  EXPECT_EQ(a[11]["ok"].size(), 7u);
}

}  // namespace
}  // namespace orlix::testing
