// The contact commands through the dispatcher, for the signed-out caller (user 1, "local:default"): what a
// new contact stores, and which contact a typed name or mention resolves to.
#include <gtest/gtest.h>

#include <string>

#include "support/fitness_app_test.h"

namespace orlix::commands {
namespace {

class ContactCommandsTest : public orlix::testing::FitnessAppTest {
 protected:
  // The name of the contact resolved from `typed`, "null" when none.
  std::string resolved(std::string_view typed) {
    const json::Value found = ok_value("resolve_contact", json::Value{{"nameOrMention", typed}}.dump());
    return found.is_null() ? "null" : found["name"].get<std::string>();
  }
};

TEST_F(ContactCommandsTest, CreateStoresTheTextsAsGivenUnderTheCaller) {
  EXPECT_EQ(app.call("list_contacts", "{}"), "ok:[]");
  EXPECT_EQ(app.call("create_contact", R"({"input":{"name":"","email":" a@b.c ","phone":null,"notes":" n "}})"),
            R"(ok:{"id":1,"name":"","email":" a@b.c ","phone":null,"preferredChannel":"email","notes":" n ",)"
            R"("createdAt":"2025-03-31T10:00:00+00:00","updatedAt":"2025-03-31T10:00:00+00:00"})");
  EXPECT_EQ(text("SELECT user_id || '|' || owner_key FROM contacts WHERE id = 1"), "1|local:default");

  const struct {
    const char* channel;
    const char* stored;
  } cases[] = {{R"("SMS")", "sms"}, {R"("Sms")", "sms"}, {R"("NONE")", "none"},
               {R"(" sms")", "email"}, {R"("whatsapp")", "email"}, {"null", "email"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const json::Value made = ok_value(
        "create_contact", fmt::format(R"({{"input":{{"name":"Ana","preferredChannel":{}}}}})", c.channel));
    EXPECT_EQ(made["preferredChannel"], c.stored);
  }
  EXPECT_EQ(ok_value("list_contacts", "{}").size(), 7u);
  EXPECT_EQ(app.call("create_contact", R"({"input":{"email":"x"}})"),
            "err:invalid args `input` for command `create_contact`: missing field `name`");
}

TEST_F(ContactCommandsTest, ResolveFindsOneContactContainingTheTypedName) {
  exec(R"sql(
    INSERT INTO contacts (id, user_id, owner_key, name) VALUES
      (1, 1, 'local:default', 'Alice Martin'),
      (2, 1, 'local:default', 'Bob Alice'),
      (3, 1, 'local:default', 'Axel'),
      (4, 1, 'local:default', '50%_off'),
      (5, 1, 'acct-other', 'Zed Other'),
      (6, 2, 'local:default', 'Zed User');
  )sql");
  const struct {
    const char* typed;
    const char* name;
  } cases[] = {
      {"  @Alice ", "Alice Martin"},
      {"ALICE MARTIN", "Alice Martin"},
      {"@ Alice", "Bob Alice"},   // the blank after the at-sign stays
      {"@@", "null"},
      {"   ", "null"},
      {"a%e", "null"},            // "%" is no wildcard
      {"_", "50%_off"},           // nor is "_"
      {"0%_", "50%_off"},
      {"zed", "null"},            // other accounts and users stay out of reach
      {"x", "Axel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(resolved(c.typed), c.name);
  }
}

TEST_F(ContactCommandsTest, ResolveAnswersOneContactWhenSeveralMatch) {
  exec("INSERT INTO contacts (user_id, owner_key, name) VALUES (1, 'local:default', 'ALICE'), "
       "(1, 'local:default', 'Alice B');");
  const json::Value found = ok_value("resolve_contact", R"({"nameOrMention":"alice"})");
  ASSERT_TRUE(found.is_object());
  EXPECT_EQ(found["name"].get<std::string>().substr(0, 1), "A");
  EXPECT_EQ(found["updatedAt"], nullptr);
}

TEST_F(ContactCommandsTest, AnUnreadableChannelIsADatabaseError) {
  exec("INSERT INTO contacts (user_id, owner_key, name, preferred_channel) VALUES (1, 'local:default', 'Fax', 'fax')");
  for (const char* command : {"list_contacts", "resolve_contact"}) {
    SCOPED_TRACE(command);
    const std::string reply = app.call(command, R"({"nameOrMention":"fax"})");
    EXPECT_TRUE(reply.starts_with("err:Database error: ")) << reply;
    EXPECT_NE(reply.find("unexpected value for PreferredChannel enum: fax"), std::string::npos) << reply;
  }
}

}  // namespace
}  // namespace orlix::commands
