/*
 * Pins the JSON texts of the meeting, task and keyboard records and checks that stored forms can
 * be read again. Records are built in memory, written with json::to_text and compared as whole
 * strings, so key names, key order and the treatment of absent values are all fixed. Further tests
 * send text through the readers, convert action items into the other task records and choose
 * between a detection result and its fallback. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "orlix/ai/action_item_conversions.h"
#include "orlix/ai/debrief.h"
#include "orlix/ai/keyboard_format_response.h"
#include "orlix/ai/list_operations_result.h"
#include "orlix/ai/note_processing_task_input.h"
#include "orlix/ai/operational_meeting_recap.h"
#include "orlix/ai/project_operations_result.h"
#include "orlix/ai/stored_meeting_metadata.h"
#include "orlix/json/convert.h"

namespace orlix::ai {
namespace {

// Absent optionals are written as null and empty lists as [], so a key keeps its place whatever
// the record holds. Key style differs by record: dueDate in a task proposal, but open_points in a
// meeting topic and note_id in a task input. Renaming a key to make them uniform would change
// these texts.
TEST(MeetingRecordsText, GoldenTexts) {
  struct Case {
    const char* name;
    std::string written;
    const char* expected;
  };
  // Only some fields are set; the remaining ones show their defaults in the expected text, such as
  // false for explicitCapture and null for the processing times. Due dates like "lundi" are free
  // text and pass through as they are.
  StoredMeetingMetadata meeting;
  meeting.participants = {"Nora"};
  meeting.action_items = {{"Nora", "Plan", std::nullopt, "high"}};
  meeting.task_proposals = {{"Plan", "lundi", "high", std::nullopt, 0.9F}};
  meeting.sentiment = "positive";
  meeting.next_meeting = "mardi";

  // Floats are written in their short form, so 0.1F gives 0.1 and not the longer digits of its
  // double value. NaN has no JSON form and becomes null. Free metadata comes out with sorted keys:
  // {"b":1,"a":0.5} is written as {"a":0.5,"b":1}.
  const Case cases[] = {
      {"task_proposal_absent_values_in_place", json::to_text(TaskProposal{"Call", std::nullopt, "low", std::nullopt, std::nullopt}),
       R"({"text":"Call","dueDate":null,"priority":"low","assignee":null,"confidence":null})"},
      {"task_proposal_f32_confidence", json::to_text(TaskProposal{"Call", "2025-03-07", "high", "Ada", 0.1F}),
       R"({"text":"Call","dueDate":"2025-03-07","priority":"high","assignee":"Ada","confidence":0.1})"},
      {"note_action_item", json::to_text(NoteActionItem{"Call", std::nullopt, "medium", "Ada"}),
       R"({"text":"Call","dueDate":null,"priority":"medium","assignee":"Ada"})"},
      {"absent_debrief", json::to_text(std::optional<DebriefMeta>{}), "null"},
      {"empty_debrief", json::to_text(DebriefMeta{}), R"({"changes":[],"actions":[],"risks":[],"projectHint":null})"},
      {"topic_with_every_list_empty",
       json::to_text(OperationalMeetingTopic{"Budget", std::nullopt, {}, TopicStatus::PartiallyDecided, {}, {}, {}, {}}),
       R"({"title":"Budget","context":null,"arbitration":[],"status":"partially_decided","outcomes":[],"figures":[],"open_points":[],"actions":[]})"},
      {"speaker_resolution",
       json::to_text(OperationalSpeakerResolution{{"S1", "S3"}, "Ada", SpeakerResolutionBasis::RepeatedConsistentEvidence}),
       R"({"labels":["S1","S3"],"name":"Ada","basis":"repeated_consistent_evidence"})"},
      {"stored_meeting_without_processing_times", json::to_text(meeting),
       R"({"explicitCapture":false,"participants":["Nora"],"keyPoints":[],"decisions":[],)"
       R"("actionItems":[{"owner":"Nora","task":"Plan","dueDate":null,"priority":"high"}],)"
       R"("taskProposals":[{"text":"Plan","dueDate":"lundi","priority":"high","assignee":null,"confidence":0.9}],)"
       R"("projectHint":null,"nextMeeting":"mardi","sentiment":"positive","topics":[],"pipelineVersion":null,)"
       R"("processingStartedAt":null,"processingCompletedAt":null,"processingDurationMs":null})"},
      {"processing_task_input", json::to_text(NoteProcessingTaskInput{42, "bonjour", json::Value::parse(R"({"b":1,"a":0.5})")}),
       R"({"note_id":42,"transcription":"bonjour","metadata":{"a":0.5,"b":1}})"},
      {"processing_task_input_empty", json::to_text(NoteProcessingTaskInput{}),
       R"({"note_id":null,"transcription":null,"metadata":null})"},
      {"keyboard_reply_hints_at_top_level",
       json::to_text(keyboard_format_response({KeyboardContentType::Email, "Hi Ada,", 0.25F, {"ada@x.io", std::nullopt, "en"}})),
       R"({"contentType":"email","formattedText":"Hi Ada,","confidence":0.25,"recipient":"ada@x.io","subject":null,"language":"en"})"},
      {"keyboard_reply_nan_confidence",
       json::to_text(KeyboardFormatResponse{KeyboardContentType::Sms, "ok", std::numeric_limits<float>::quiet_NaN()}),
       R"({"contentType":"sms","formattedText":"ok","confidence":null,"recipient":null,"subject":null,"language":null})"},
      {"extracted_proposal",
       json::to_text(ExtractedTaskProposal{"Buy milk", std::nullopt, "demain", "low", kCloudTaskConfidence, "cloud-task-voice"}),
       R"({"text":"Buy milk","assignee":null,"dueDate":"demain","priority":"low","confidence":0.88,"source":"cloud-task-voice"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

// What the writers produce, the readers of the stored forms take back unchanged.
TEST(MeetingRecordsText, WrittenFormsReadBack) {
  // Fills fields that the golden meeting leaves at their defaults, among them the capture flag,
  // key points, topics and duration, so that a reader dropping one of them would show up here.
  StoredMeetingMetadata meeting;
  meeting.explicit_capture = true;
  meeting.key_points = {"k"};
  meeting.topics = {"t"};
  meeting.processing_duration_ms = 1200;
  meeting.task_proposals = {{"Plan", std::nullopt, "low", "Yann", std::nullopt}};
  const std::string text = json::to_text(meeting);
  // This reader takes a parsed value, not text. The ASSERT that follows is needed because the
  // result is dereferenced afterwards.
  auto read = read_stored_meeting_metadata(json::Value::parse(text));
  ASSERT_TRUE(read) << read.error().to_string();
  // Comparing the two texts covers each written field at once and needs no equality operator on
  // the record.
  EXPECT_EQ(json::to_text(*read), text);

  // Gives each member a value, including a nested action and the non-ASCII "€", so that nothing
  // passes merely by being at its default.
  const OperationalMeetingTopic topic{"T", "ctx", {"a"}, TopicStatus::Incident, {"o"}, {"3 k€"}, {"p"}, {{"Ada", "do", "lundi"}}};
  auto topic_read = json::from_text<OperationalMeetingTopic>(json::to_text(topic));
  ASSERT_TRUE(topic_read);
  EXPECT_EQ(json::to_text(*topic_read), json::to_text(topic));
}

// A topic with an unknown status still reads, with the status replaced by information: "Decided"
// does not match because of its capital. The plain enum lookup has no such default and returns
// nothing for a name it does not know.
TEST(MeetingRecordsNames, StatusReadsLooselyEffortStrictly) {
  struct Case {
    const char* name;
    std::string_view input;
    const char* expected;
  };
  const Case cases[] = {
      {"status_capitalised_is_information", R"({"title":"t","status":"Decided"})", R"("status":"information")"},
      {"status_known", R"({"title":"t","status":"deferred"})", R"("status":"deferred")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = json::from_text<OperationalMeetingTopic>(c.input);
    ASSERT_TRUE(read);
    // Looks for the status pair alone, since the rest of the rewritten topic does not matter to
    // this test.
    EXPECT_NE(json::to_text(*read).find(c.expected), std::string::npos);
  }
  EXPECT_FALSE(json::enum_from_name<PerceivedEffort>("Hard"));
  EXPECT_EQ(json::enum_from_name<PerceivedEffort>("max"), PerceivedEffort::Max);
  EXPECT_EQ(json::enum_from_name<NoteContentType>("journal"), NoteContentType::Journal);
  EXPECT_FALSE(json::enum_from_name<TagCategory>("Custom"));
}

TEST(ActionItemConversions, KeepOrderAndLowerCasePriorities) {
  // One plain item, one with blanks around its text and one that is only blanks. Together they
  // tell apart a conversion that copies, one that trims and one that drops.
  const std::vector<ActionItem> items = {
      {"Call Ada", "lundi", ActionItemPriority::Medium, "Nora"},
      {"  Send plan \n", std::nullopt, ActionItemPriority::High, std::nullopt},
      {" \n", std::nullopt, ActionItemPriority::Low, std::nullopt},
  };
  // The blank item survives here and the padded one is not trimmed. Action items carry no
  // confidence, so the proposals get null instead of an invented figure.
  EXPECT_EQ(json::to_text(action_items_to_task_proposals(items)),
            R"([{"text":"Call Ada","dueDate":"lundi","priority":"medium","assignee":"Nora","confidence":null},)"
            R"({"text":"  Send plan \n","dueDate":null,"priority":"high","assignee":null,"confidence":null},)"
            R"({"text":" \n","dueDate":null,"priority":"low","assignee":null,"confidence":null}])");
  // The same three items in the same order; this record has no confidence key at all.
  EXPECT_EQ(json::to_text(action_items_to_note_action_items(items)),
            R"([{"text":"Call Ada","dueDate":"lundi","priority":"medium","assignee":"Nora"},)"
            R"({"text":"  Send plan \n","dueDate":null,"priority":"high","assignee":null},)"
            R"({"text":" \n","dueDate":null,"priority":"low","assignee":null}])");
  // Blank texts are dropped, others kept untrimmed.
  EXPECT_EQ(json::to_text(cloud_tasks_to_proposals(items)),
            R"([{"text":"Call Ada","assignee":"Nora","dueDate":"lundi","priority":"medium","confidence":0.88,"source":"cloud-task-voice"},)"
            R"({"text":"  Send plan \n","assignee":null,"dueDate":null,"priority":"high","confidence":0.88,"source":"cloud-task-voice"}])");

  // The source names the task before the owner, while the converted record is written owner first:
  // the order belongs to the target type.
  const std::vector<MeetingActionItem> summary = {
      {.task = "Plan", .owner = "Nora", .due_date = std::nullopt, .priority = ActionItemPriority::Medium},
      {.task = "Book", .owner = "Yann", .due_date = "mardi", .priority = ActionItemPriority::Low}};
  EXPECT_EQ(json::to_text(action_items_to_meeting_action_items(summary)),
            R"([{"owner":"Nora","task":"Plan","dueDate":null,"priority":"medium"},)"
            R"({"owner":"Yann","task":"Book","dueDate":"mardi","priority":"low"}])");
}

TEST(ActionItemConversions, DetectionOrFallback) {
  // The fallback has no operations and the detected result has one, so the size alone tells which
  // of them was returned.
  const ListOperationsResult fallback{{}, 0.0F};
  const ListOperationsResult detected{{ListOperation{}}, 0.7F};
  EXPECT_EQ(result_or_fallback(Result<ListOperationsResult>(detected), fallback).operations.size(), 1U);
  EXPECT_EQ(result_or_fallback(Result<ListOperationsResult>(error::Error::parse("bad")), fallback).confidence, 0.0F);
  // Carries a project hint to show that a failed detection returns the fallback with its contents,
  // not an empty result.
  const ProjectOperationsResult project_fallback{{}, 0.0F, std::string("Atlas")};
  EXPECT_EQ(result_or_fallback(Result<ProjectOperationsResult>(error::Error::parse("bad")), project_fallback).project_hint,
            "Atlas");
}

// A missing key takes its default, but a null is refused for a field that is not optional. Wrong
// types are errors too and are not converted: the text "yes" is no boolean, and -5 does not wrap
// round into an unsigned duration.
TEST(StoredMeetingMetadataRead, EveryKeyMayBeMissingButNotNullWhenRequired) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;  // the text written back, or the error
  };
  const Case cases[] = {
      {"empty_object", "{}",
       R"({"explicitCapture":false,"participants":[],"keyPoints":[],"decisions":[],"actionItems":[],"taskProposals":[],)"
       R"("projectHint":null,"nextMeeting":null,"sentiment":"","topics":[],"pipelineVersion":null,)"
       R"("processingStartedAt":null,"processingCompletedAt":null,"processingDurationMs":null})"},
      {"null_sentiment", R"({"sentiment":null})", "invalid type: null, expected a string"},
      {"null_topics", R"({"topics":null})", "invalid type: null, expected a sequence"},
      {"negative_duration", R"({"processingDurationMs":-5})", "invalid value: integer `-5`, expected u64"},
      {"explicit_capture_as_text", R"({"explicitCapture":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_stored_meeting_metadata(json::Value::parse(c.input));
    // Puts success and failure into one string so that a single column of expectations serves
    // both. The bare message is compared; the expected texts carry no line or column, as the
    // reader starts from an already parsed value.
    EXPECT_EQ(read ? json::to_text(*read) : read.error().json_error()->message, c.expected);
  }
}

}  // namespace
}  // namespace orlix::ai
