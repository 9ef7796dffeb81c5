// Message drafts of e-mail and text-message tasks through the dispatcher, with a direct AI processor over the
// shared fake language model: what is asked of the formatter, what the draft holds, and the order of the checks.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "support/fitness_app_test.h"

namespace orlix::tasks {
namespace {

using ai::testing::FakeLanguageModelServer;

// Sends generate_draft calls through the app and compares complete replies, so a changed error
// text or draft field shows up here. SetUp() stores the contacts and tasks that the tests name by
// id, and draft() turns an id into a call. A test that needs the model first calls
// install_processor(), then scripts the fake server with formatted() replies. The server's
// recorded requests show what the model was asked, or that it was not asked at all.
class MessageDraftTest : public orlix::testing::FitnessAppTest {
 protected:
  // Task 3 is an e-mail to Bob, who has no address, and task 8 a text to Dan, who has no number.
  // Task 6 is the local owner's but points at a contact of 'acct-other', while task 7 itself
  // belongs to 'acct-other', so the two stop at different checks.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO contacts (id, user_id, owner_key, name, email, phone) VALUES
        (1, 1, 'local:default', 'Ana', 'ana@example.com', '+33 6 00'),
        (2, 1, 'local:default', 'Bob', NULL, '+33 7 00'),
        (3, 1, 'acct-other', 'Eve', 'eve@example.com', NULL),
        (4, 1, 'local:default', 'Dan', 'dan@example.com', NULL);
      INSERT INTO tasks (id, user_id, owner_key, title, description, contact_id, action_type, status, priority,
                         review_status, created_at, updated_at) VALUES
        (1, 1, 'local:default', 'Call', NULL, 1, 'send_email', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (2, 1, 'local:default', 'Running late', 'ten minutes', 2, 'send_sms', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (3, 1, 'local:default', 'Invoice', NULL, 2, 'send_email', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (4, 1, 'local:default', 'Plain', NULL, NULL, 'task', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (5, 1, 'local:default', 'Remind', NULL, 1, 'reminder', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (6, 1, 'local:default', 'Theirs', NULL, 3, 'send_email', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (7, 1, 'acct-other', 'Foreign', NULL, 3, 'send_email', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00'),
        (8, 1, 'local:default', 'Text Dan', NULL, 4, 'send_sms', 'pending', 'medium', 'approved', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00');
    )sql");
  }
  // Until this runs, a draft that gets as far as the processor check is refused. The embedder
  // factory can only fail, so the drafts here must come about without embeddings.
  void install_processor() {
    *app.handle.state->ai_processor()->write() = std::make_shared<const ai::AiProcessor>(
        ai::testing::make_test_client(model),
        []() -> Result<std::shared_ptr<ai::Embedder>> { return error::Error::ai_processing("unused"); }, app.clock);
  }
  std::string draft(int task_id) { return app.call("generate_draft", R"({"taskId":)" + std::to_string(task_id) + "}"); }
  // The formatter's answer with `metadata`.
  static net::testing::TestHttpReply formatted(std::string_view body, const nlohmann::json& metadata) {
    // The model's answer is text that itself holds JSON, hence the dump to a string before
    // wrapping.
    return FakeLanguageModelServer::text_reply(
        nlohmann::json{{"content_type", "email"}, {"formatted_text", body}, {"confidence", 0.9}, {"metadata", metadata}}
            .dump());
  }

  FakeLanguageModelServer model;
};

TEST_F(MessageDraftTest, ChecksComeInTheirOrderBeforeAnyModelCall) {
  const struct {
    int task;
    const char* reply;
  } without_processor[] = {
      {99, "err:Task not found: 99"},
      {7, "err:Task not found: 7"},
      {4, "err:Task has no contact attached"},
      {6, "err:Contact not found"},
      {5, "err:AI processor not available"},
  };
  // Task 5 has a valid contact and stops at the processor, although a reminder can have no draft
  // either: the action type is checked later.
  for (const auto& c : without_processor) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(draft(c.task), c.reply);
  }
  install_processor();
  // With a processor in place, the same task 5 now gets one check further.
  EXPECT_EQ(draft(5), "err:Drafts are only available for email or SMS actions");
  EXPECT_EQ(draft(3), "err:Contact has no email");
  EXPECT_EQ(draft(8), "err:Contact has no phone");
  EXPECT_EQ(model.request_count(), 0u);
}

TEST_F(MessageDraftTest, AnEmailTakesItsSubjectFromTheFormatterOrTheTitle) {
  install_processor();
  // Empty metadata carries no subject, so the draft uses the task's title, "Call".
  model.script({formatted("Hi Ana, can we talk?", nlohmann::json::object())});
  EXPECT_EQ(draft(1), R"(ok:{"type":"email","to":"ana@example.com","subject":"Call","body":"Hi Ana, can we talk?"})");
  ASSERT_EQ(model.request_count(), 1u);
  // Task 1 has no description, so the instruction ends after the title; for task 2 the description
  // follows it.
  EXPECT_NE(model.requests().at(0).body.find("Email to Ana about Call."), std::string::npos);

  // The formatter's recipient is ignored: "to" stays the address stored for the contact.
  model.script({formatted("Hi Ana", {{"subject", "Our call"}, {"recipient", "someone@else"}})});
  EXPECT_EQ(draft(1), R"(ok:{"type":"email","to":"ana@example.com","subject":"Our call","body":"Hi Ana"})");

  // A failed model call leaves the instruction itself, trimmed, as the body.
  EXPECT_EQ(draft(1),
            R"(ok:{"type":"email","to":"ana@example.com","subject":"Call","body":"Email to Ana about Call."})");
}

TEST_F(MessageDraftTest, ATextMessageGoesToThePhoneWithoutSubject) {
  install_processor();
  model.script({formatted("Running ten minutes late", {{"subject", "ignored"}})});
  EXPECT_EQ(draft(2), R"(ok:{"type":"sms","to":"+33 7 00","body":"Running ten minutes late"})");
  EXPECT_NE(model.requests().at(0).body.find("Text Bob: Running late. ten minutes"), std::string::npos);
}

}  // namespace
}  // namespace orlix::tasks
