// The meeting page's language-model commands with a direct AI processor over the fake Interactions API: the
// meeting summary with its template and reply object, and the post-meeting debrief stored into the note's
// metadata (what is added, what is kept, and that a failed debrief writes nothing).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "support/fitness_app_test.h"
#include "enrichment/meeting_note_edits.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/db/bound_query.h"

namespace orlix::commands {
namespace {

using namespace std::chrono_literals;
using ai::testing::FakeLanguageModelServer;

constexpr std::string_view kDebriefTranscript = "We moved the launch to March. Nora sends the plan.";

// Replaces the app's AI processor with one that talks to a fake model server. A test scripts the
// model's answer first, then calls the command, and then looks at the reply, the request bodies
// the server recorded or note 1's row. An answer has to be scripted before the call that uses it.
class MeetingAiCommandsTest : public orlix::testing::FitnessAppTest {
 protected:
  MeetingAiCommandsTest() {
    // Members are built before this body runs, so the client can already be made from the model
    // server. The embedder factory returns an error, so a command that asked for an embedder would
    // get a failure. The notes start at revision 5 with an old updated_at, which lets tests tell a
    // content change from a plain write and from no write.
    auto gemini = ai::testing::make_test_client(model);
    *app.handle.state->ai_processor()->write() = std::make_shared<const ai::AiProcessor>(
        gemini, []() -> Result<std::shared_ptr<ai::Embedder>> { return error::Error::ai_processing("unused"); },
        app.clock);
    // Note 1 is transcribed, note 2's transcription is blank, note 3 belongs to another account.
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES
        (1, 1, 'We moved the launch to March. Nora sends the plan.', 'local', 1),
        (2, 1, '  ', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key, content_revision, updated_at) VALUES
        (1, 1, 'Debrief', 'local:default', 5, '2025-01-01T00:00:00+00:00'),
        (2, 2, 'Silent', 'local:default', 5, '2025-01-01T00:00:00+00:00'),
        (3, 1, 'Theirs', 'auth:other', 5, '2025-01-01T00:00:00+00:00');
    )sql");
  }
  // The value is bound, so JSON with quotes needs no escaping. No value writes SQL NULL, which is
  // a different starting point from the empty object "{}".
  void set_metadata(const std::optional<std::string>& metadata) {
    auto set = db::execute_bound(conn(), "UPDATE notes SET metadata = ? WHERE id = 1",
                                 {metadata ? db::SqlValue(*metadata) : db::SqlValue()});
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(set.has_value()) << set.error().to_string();
  }
  std::string metadata() { return text("SELECT metadata FROM notes WHERE id = 1"); }

  FakeLanguageModelServer model;
};

// The model answers with snake_case names and free spacing, while the command replies in compact
// camelCase. Every field has a value or an explicit null, so a field lost on the way shows up in
// the comparison.
constexpr std::string_view kFullSummary = R"({
  "title": "Daily standup", "date": "2025-03-04", "duration_minutes": 15, "participants": ["Nora", "Yann"],
  "summary": "Status shared.", "key_points": ["Nora — Today: API"], "decisions": ["Ship Friday"],
  "action_items": [{"owner": "Yann", "task": "Ask for staging logs", "due_date": null, "priority": "high"},
                   {"owner": "Nora", "task": "Review", "due_date": "Friday", "priority": "low"}],
  "next_meeting": "Tomorrow 9:30", "sentiment": "mixed", "topics": ["Engineering"]})";

TEST_F(MeetingAiCommandsTest, MeetingSummaryUsesTheTrimmedTemplateAndWritesTheSummaryObject) {
  const std::string transcript = "Nora: the API is done.";
  // The prompt carries the transcript after local filler removal, so the expected prompt is built
  // with the same function.
  const std::string cleaned = ai::processor::remove_fillers_local(transcript);
  // Blanks around the template name are dropped but its case counts: " standup " picks the standup
  // template, while "Standup" falls back to the generic one without an error.
  const struct {
    const char* name;
    // Spliced in as raw JSON after the transcription, because a missing member, a null and a blank
    // text are three separate cases.
    std::string template_arg;  // the "templateKind" member, "" for none
    ai::MeetingTemplateKind expect;
  } cases[] = {
      {"standup_with_blanks", R"(,"templateKind":" standup ")", ai::MeetingTemplateKind::Standup},
      {"capitalised_is_generic", R"(,"templateKind":"Standup")", ai::MeetingTemplateKind::Generic},
      {"blank_is_generic", R"(,"templateKind":"  ")", ai::MeetingTemplateKind::Generic},
      {"null_is_generic", R"(,"templateKind":null)", ai::MeetingTemplateKind::Generic},
      {"absent_is_generic", "", ai::MeetingTemplateKind::Generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves all the cases and its count keeps growing, so each case is measured from
    // here: exactly one more request must have arrived.
    const std::size_t before = model.request_count();
    model.script({FakeLanguageModelServer::text_reply(kFullSummary)});
    const auto r = app.respond("generate_meeting_summary",
                               R"({"transcription":")" + transcript + "\"" + c.template_arg + "}");
    ASSERT_TRUE(r.ok) << r.body;
    // The reply is compared without the "ok:" prefix, because respond gives the outcome and the
    // body separately. A null due date stays null, and a free text such as "Friday" is passed on
    // as it is.
    EXPECT_EQ(r.body,
              R"({"title":"Daily standup","date":"2025-03-04","durationMinutes":15,"participants":["Nora","Yann"],)"
              R"("summary":"Status shared.","keyPoints":["Nora — Today: API"],"decisions":["Ship Friday"],)"
              R"("actionItems":[{"owner":"Yann","task":"Ask for staging logs","dueDate":null,"priority":"high"},)"
              R"({"owner":"Nora","task":"Review","dueDate":"Friday","priority":"low"}],)"
              R"("nextMeeting":"Tomorrow 9:30","sentiment":"mixed","topics":["Engineering"]})");
    const auto bodies = model.request_bodies();
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_EQ(bodies.back()["input"], c.expect.format_prompt(cleaned));
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE metadata IS NOT NULL"), "0") << "the summary is not stored";
}

TEST_F(MeetingAiCommandsTest, EmptyTranscriptionGivesTheFallbackSummaryWithNulls) {
  // The one scripted answer is a failure, so the summary below cannot come from the model. It is
  // the fallback: a fixed title, null for date, duration and next meeting, empty lists and a
  // neutral sentiment.
  model.script({{.status = 503, .body = "unavailable"}});
  EXPECT_EQ(app.call("generate_meeting_summary", R"({"transcription":""})"),
            R"(ok:{"title":"Meeting Recording","date":null,"durationMinutes":null,"participants":[],"summary":"",)"
            R"("keyPoints":[],"decisions":[],"actionItems":[],"nextMeeting":null,"sentiment":"neutral","topics":[]})");
  // An empty transcription is accepted, but a missing one is refused while the arguments are read.
  EXPECT_EQ(app.call("generate_meeting_summary", R"({"templateKind":"standup"})"),
            "err:invalid args `transcription` for command `generate_meeting_summary`: command generate_meeting_summary "
            "missing required key transcription");
}

TEST_F(MeetingAiCommandsTest, DebriefMergesIntoTheNotesMetadata) {
  // The same debrief appears in three forms: the model's answer with snake_case names, the
  // camelCase reply, and the form stored in the metadata.
  const std::string actions_answer =
      R"({"changes":["Launch moved to March"],"actions":[{"text":"Send the plan","assignee":"Nora","due_date":"2025-03-07"}],)"
      R"("risks":["Supplier delay"],"project_hint":"Atlas"})";
  const std::string actions_reply =
      R"({"changes":["Launch moved to March"],"actions":[{"text":"Send the plan","assignee":"Nora","dueDate":"2025-03-07"}],)"
      R"("risks":["Supplier delay"],"projectHint":"Atlas"})";
  // Stored actions gain a null confidence and the priority "medium", which the reply leaves out.
  // Members are written in alphabetical order, so expected texts must follow that order too.
  const std::string stored_debrief =
      R"("debrief":{"actions":[{"assignee":"Nora","confidence":null,"dueDate":"2025-03-07","priority":"medium","text":"Send the plan"}],)"
      R"("changes":["Launch moved to March"],"projectHint":"Atlas","risks":["Supplier delay"]})";
  // The debrief's actions are copied once more beside it as task proposals, in the same stored
  // form.
  const std::string proposals =
      R"("taskProposals":[{"assignee":"Nora","confidence":null,"dueDate":"2025-03-07","priority":"medium","text":"Send the plan"}])";
  // The debrief is always written into object metadata, but the top-level hint and proposals are
  // filled in just where there is nothing to keep: absent, a null hint or an empty proposal list.
  // An empty text counts as a hint and stays. A debrief without actions or hint adds neither
  // member. Metadata that is an array cannot take members, so it is written back with its spacing
  // intact while the reply still carries the debrief.
  const struct {
    const char* name;
    std::optional<std::string> metadata;
    std::string answer;
    std::string reply;
    std::string stored;
  } cases[] = {
      {"skeleton_answer_stores_an_empty_debrief", "{}",
       R"({"changes": [], "actions": [], "risks": [], "project_hint": null})",
       R"({"changes":[],"actions":[],"risks":[],"projectHint":null})",
       R"({"debrief":{"actions":[],"changes":[],"projectHint":null,"risks":[]}})"},
      {"due_date_becomes_dueDate_and_proposals_and_hint_are_added", std::nullopt, actions_answer, actions_reply,
       "{" + stored_debrief + R"(,"projectHint":"Atlas",)" + proposals + "}"},
      {"non_empty_proposals_kept", R"({"taskProposals":[{"text":"Mine","priority":"high"}]})", actions_answer,
       actions_reply,
       "{" + stored_debrief + R"(,"projectHint":"Atlas","taskProposals":[{"priority":"high","text":"Mine"}]})"},
      {"empty_proposals_filled", R"({"taskProposals":[]})", actions_answer, actions_reply,
       "{" + stored_debrief + R"(,"projectHint":"Atlas",)" + proposals + "}"},
      {"null_hint_filled", R"({"projectHint":null,"speakerNames":{"1":"Ana"}})", actions_answer, actions_reply,
       "{" + stored_debrief + R"(,"projectHint":"Atlas","speakerNames":{"1":"Ana"},)" + proposals + "}"},
      {"empty_text_hint_kept", R"({"projectHint":""})", actions_answer, actions_reply,
       "{" + stored_debrief + R"(,"projectHint":"",)" + proposals + "}"},
      {"array_metadata_written_back_unchanged", R"([ {"b":1,"a":2} ])", actions_answer, actions_reply,
       R"([ {"b":1,"a":2} ])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share note 1, so each must set its own starting metadata or it would see what the
    // case before it stored.
    set_metadata(c.metadata);
    // Created anew in every round and before the call, so the check below sees this case's log
    // lines and no others.
    log::testing::LogCapture logs("orlix_ai::processor");
    model.script({FakeLanguageModelServer::text_reply(c.answer)});
    EXPECT_EQ(app.call("generate_debrief", R"({"noteId":"1"})"), "ok:" + c.reply);
    EXPECT_EQ(metadata(), c.stored);
    for (const auto& line : logs.lines()) EXPECT_NE(line.level, log::Level::Warn) << line.message;
  }
  // The debrief is no content change; the write is stamped.
  EXPECT_EQ(text("SELECT content_revision FROM notes WHERE id = 1"), "5");
  // Times written in this one layout sort as text in the order of time, so a plain comparison
  // tells that the stamp moved on.
  EXPECT_EQ(text("SELECT updated_at > '2025-01-01T00:00:00+00:00' FROM notes WHERE id = 1"), "1");
}

TEST_F(MeetingAiCommandsTest, SecondDebriefReplacesTheDebriefButAddsNoSecondProposals) {
  set_metadata("{}");
  // The two answers are used in turn, one per call. Both leave out members, which come back as
  // empty lists or null instead of failing the parse.
  model.script({FakeLanguageModelServer::text_reply(R"({"actions":[{"text":"First"}]})"),
                FakeLanguageModelServer::text_reply(R"({"actions":[{"text":"Second"}],"project_hint":"P"})")});
  // The note id is accepted as a number here and as text in the next call.
  EXPECT_EQ(app.call("generate_debrief", R"({"noteId":1})"),
            R"(ok:{"changes":[],"actions":[{"text":"First","assignee":null,"dueDate":null}],"risks":[],"projectHint":null})");
  EXPECT_EQ(app.call("generate_debrief", R"({"noteId":"1"})"),
            R"(ok:{"changes":[],"actions":[{"text":"Second","assignee":null,"dueDate":null}],"risks":[],"projectHint":"P"})");
  // The second answer replaces the debrief, but the proposals from the first are not empty and so
  // remain "First". The first answer had no hint, which left room for the "P" of the second.
  EXPECT_EQ(metadata(),
            R"({"debrief":{"actions":[{"assignee":null,"confidence":null,"dueDate":null,"priority":"medium","text":"Second"}],)"
            R"("changes":[],"projectHint":"P","risks":[]},"projectHint":"P","taskProposals":[{"assignee":null,"confidence":null,)"
            R"("dueDate":null,"priority":"medium","text":"First"}]})");
}

TEST_F(MeetingAiCommandsTest, FailedDebriefWritesNothing) {
  // Starts with a debrief, a hint and a proposal already stored, so that a failure overwriting any
  // of them would be seen.
  const std::string before = R"({"debrief":{"actions":[],"changes":["Earlier"],"projectHint":null,"risks":[]},)"
                             R"("projectHint":"Atlas","taskProposals":[{"text":"Keep","priority":"high"}]})";
  set_metadata(before);
  const std::string fenced = "```json\n{\"changes\":[\"Launch moved\"]}\n```";
  // Covers two ways to fail: an answer that arrives but cannot be parsed, and a request the
  // provider turns down.
  model.script({FakeLanguageModelServer::text_reply(fenced), {.status = 400, .body = "bad request"}});
  EXPECT_EQ(app.call("generate_debrief", R"({"noteId":"1"})"),
            "err:Debrief generation failed: gemini provider error (Ambiguous): Failed to parse structured response: "
            "expected value at line 1 column 1; response_chars=" + std::to_string(fenced.size()));
  const auto refused = app.respond("generate_debrief", R"({"noteId":"1"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.body.starts_with("Debrief generation failed: ")) << refused.body;
  EXPECT_EQ(metadata(), before);
  // Metadata written back unchanged would pass the check above, but it would have moved this
  // stamp.
  EXPECT_EQ(text("SELECT updated_at FROM notes WHERE id = 1"), "2025-01-01T00:00:00+00:00");
}

TEST_F(MeetingAiCommandsTest, DebriefRefusalsSendNoRequest) {
  // Another account's note answers just like one that does not exist. A transcription of nothing
  // but spaces counts as none, and an id with trailing letters is refused instead of being read as
  // 1.
  const struct {
    const char* name;
    const char* args;
    const char* expect;
  } cases[] = {
      {"another_accounts_note", R"({"noteId":"3"})", "err:Note not found"},
      {"no_such_note", R"({"noteId":"42"})", "err:Note not found"},
      {"blank_transcription", R"({"noteId":"2"})", "err:Note has no transcription"},
      {"id_not_a_number", R"({"noteId":"1a"})",
       "err:invalid args `noteId` for command `generate_debrief`: invalid note id `1a`"},
      {"id_missing", R"({})", "err:invalid args `noteId` for command `generate_debrief`: command generate_debrief "
                              "missing required key noteId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app.call("generate_debrief", c.args), c.expect);
  }
  // No answer was scripted, and the count shows that each refusal came before the model was asked.
  EXPECT_EQ(model.request_count(), 0u);
}

TEST_F(MeetingAiCommandsTest, DebriefKeepsAMetadataChangeMadeDuringTheModelCall) {
  set_metadata(R"({"speakerNames":{"1":"Ana"}})");
  // The server holds this answer back until open() is called, which keeps the debrief waiting in
  // the middle of its model call.
  auto& held = model.hold(FakeLanguageModelServer::text_reply(R"({"changes":["Moved"]})"));
  // The call blocks until the answer is released, so it needs its own thread. With a deferred
  // launch it would not start before get(), and the wait below would never end.
  auto debrief = std::async(std::launch::async, [&] { return app.call("generate_debrief", R"({"noteId":"1"})"); });
  // The rename has to come after the request has reached the model, or the test would merely show
  // two edits one after the other.
  held.wait_reached();
  // That this returns at all shows the debrief holds nothing the rename needs while it waits for
  // the model. It is an EXPECT because leaving the test before open() would make the future's
  // destructor wait for an answer still held back.
  EXPECT_EQ(app.call("rename_note_speaker", R"({"noteId":"1","speakerId":"2","name":"Bo"})"), "ok:null");
  held.open();
  EXPECT_EQ(debrief.get(), R"(ok:{"changes":["Moved"],"actions":[],"risks":[],"projectHint":null})");
  // Both edits survive only if the debrief is merged into the metadata as it stands after the
  // answer arrives. Merging into a copy read before the call would lose speaker 2.
  EXPECT_EQ(metadata(), R"({"debrief":{"actions":[],"changes":["Moved"],"projectHint":null,"risks":[]},)"
                        R"("speakerNames":{"1":"Ana","2":"Bo"}})");
}

// A title longer than any syncing device takes is refused before the note is touched, so no unsendable
// change is made; one at the limit is saved.
TEST_F(MeetingAiCommandsTest, SavingAMeetingRefusesATitleOverTheLimitAndWritesNothing) {
  const auto save = [&](std::size_t title_chars) {
    return app.call("save_meeting_to_db", R"({"noteId":1,"title":")" + std::string(title_chars, 'x') +
                                              R"(","summary":"S","metadata":{}})");
  };
  // 10001 and 10000 lie on either side of the limit. Title and revision are read together, so the
  // refusal must leave both alone.
  EXPECT_EQ(save(10001), "err:Failed to save meeting: Validation error: Title cannot be longer than 10000 characters");
  EXPECT_EQ(text("SELECT title || '|' || content_revision FROM notes WHERE id = 1"), "Debrief|5");
  EXPECT_EQ(save(10000), "ok:null");
  // Saving a meeting is a content change and moves the revision from 5 to 6, unlike a debrief,
  // which leaves it at 5.
  EXPECT_EQ(text("SELECT length(title) || '|' || content_revision FROM notes WHERE id = 1"), "10000|6");
}

// The meeting edits fail with a kind the caller can act on, each with its text unchanged.
TEST_F(MeetingAiCommandsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = enrichment::EnrichmentFailureKind;
  // The edits are called directly, as the dispatcher's reply has the text of a failure but not its
  // kind.
  const app::AppState& state = *app.handle.state;
  const auto rename = [&](std::int64_t note_id, const std::string& speaker_id, const std::string& name) {
    return enrichment::set_note_speaker_name(state, note_id, speaker_id, name);
  };
  const auto save = [&](std::size_t title_chars) {
    return enrichment::save_meeting_note(state, {.note_id = 1, .title = std::string(title_chars, 'x'), .summary = "S"});
  };
  // Each action runs inside the loop and not while the table is built, so the metadata and the
  // trigger set up inside them take effect in table order.
  const struct {
    const char* name;
    std::function<enrichment::EnrichmentResult<std::monostate>()> act;
    Kind kind;
    std::string text;
  } cases[] = {
      {"unknown_note", [&] { return rename(99, "1", "Ana"); }, Kind::NotFound, "Note not found"},
      {"another_accounts_note", [&] { return rename(3, "1", "Ana"); }, Kind::NotFound, "Note not found"},
      {"bad_speaker_id", [&] { return rename(1, "x", "Ana"); }, Kind::InvalidInput, "Speaker id is invalid."},
      {"name_too_long", [&] { return rename(1, "1", std::string(81, 'a')); }, Kind::InvalidInput,
       "Speaker name must be 80 characters or fewer."},
      {"metadata_not_an_object",
       [&] {
         // Setting a speaker name refuses metadata that is not an object, where the debrief writes
         // it back unchanged and succeeds.
         set_metadata("[1]");
         return rename(1, "1", "Ana");
       },
       Kind::InvalidInput, "Note metadata is not an object"},
      {"title_too_long", [&] { return save(10001); }, Kind::InvalidInput,
       "Failed to save meeting: Validation error: Title cannot be longer than 10000 characters"},
      {"store_refuses",
       [&] {
         // This case has to stay last: the trigger is not dropped and would make every later
         // update of a note fail, set_metadata included. The five-character title is valid, so the
         // failure comes from the database and not from the input check.
         exec("CREATE TRIGGER refuse_save BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'notes locked'); END;");
         return save(5);
       },
       Kind::Store, "Failed to save meeting: Database error: Execution Error: notes locked (code 1811)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto done = c.act();
    // Stops here on an unexpected success, as there would be no error to read below.
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), c.kind);
    EXPECT_EQ(done.error().text(), c.text);
  }
}

}  // namespace
}  // namespace orlix::commands
