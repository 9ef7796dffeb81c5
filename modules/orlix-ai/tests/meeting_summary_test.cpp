/*
 * Checks two readers with tables: one takes the text of a meeting summary, the other an already
 * parsed object of stored meeting metadata. A table row pairs an input with a read function and
 * the string it must return, "ok:" plus the written JSON or "err:" plus the message, so one
 * comparison covers values, key order and error text. Three tables run through the same
 * parameterised test under different prefixes. A separate test writes metadata in the stored form
 * and reads it back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orlix/ai/meeting_summary_result.h"
#include "orlix/ai/stored_meeting_metadata.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::read_text;
using json::testing::read_value;
using json::testing::ReadCase;

// Empty fixture shared by the three tables. A row carries its own read function, so tables for
// different readers need no fixture of their own, only a prefix of their own where they are
// instantiated.
class MeetingSummaryRead : public ::testing::TestWithParam<ReadCase> {};
// The read function has to put a failure into the string it returns, since this comparison is the
// whole check. An error row therefore pins the exact wording of the message.
TEST_P(MeetingSummaryRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Hands the reader the raw text, not a parsed value, which is why the error rows of its table end
// in a line and a column.
std::string read_summary(std::string_view text) { return json::testing::render(read_meeting_summary_result(text)); }

// Object keys may come in any order, but the output follows the declared one: title, date,
// duration_minutes, participants and so on. In the array form the position alone names the field,
// so null has to hold the place of an empty optional. The keys date, duration_minutes and
// next_meeting may be absent and are then written as null. An empty list is accepted, a null
// action_items list is not.
const ReadCase kSummaryCases[] = {
    {"full_summary", read_summary,
     R"({"title":"Kick-off Atlas","topics":["Périmètre","Planning"],"date":"2025-03-04","key_points":["Lancement en mai"],
        "participants":["Nora","Yann"],"decisions":["Sprint de 2 semaines"],"summary":"Lancement du projet.","duration_minutes":50,
        "action_items":[{"owner":"Nora","task":"Planifier la démo","due_date":"12 mars","priority":"high"}],
        "sentiment":"positive","next_meeting":"18 mars"})",
     R"(ok:{"title":"Kick-off Atlas","date":"2025-03-04","duration_minutes":50,"participants":["Nora","Yann"],"summary":"Lancement du projet.","key_points":["Lancement en mai"],"decisions":["Sprint de 2 semaines"],"action_items":[{"task":"Planifier la démo","owner":"Nora","due_date":"12 mars","priority":"high"}],"next_meeting":"18 mars","sentiment":"positive","topics":["Périmètre","Planning"]})"},
    {"array_form_in_declared_order", read_summary,
     R"(["Atlas",null,null,["Nora"],"s",["k"],["d"],[["t","Nora",null,"low"]],null,"mixed",["p"]])",
     R"(ok:{"title":"Atlas","date":null,"duration_minutes":null,"participants":["Nora"],"summary":"s","key_points":["k"],"decisions":["d"],"action_items":[{"task":"t","owner":"Nora","due_date":null,"priority":"low"}],"next_meeting":null,"sentiment":"mixed","topics":["p"]})"},
    {"no_action_items_and_no_optionals", read_summary,
     R"({"title":"t","topics":[],"key_points":[],"participants":[],"decisions":[],"summary":"s","action_items":[],"sentiment":"neutral"})",
     R"(ok:{"title":"t","date":null,"duration_minutes":null,"participants":[],"summary":"s","key_points":[],"decisions":[],"action_items":[],"next_meeting":null,"sentiment":"neutral","topics":[]})"},
    {"null_action_items", read_summary,
     R"({"title":"t","topics":[],"key_points":[],"participants":[],"decisions":[],"summary":"s","action_items":null,"sentiment":"neutral"})",
     R"(err:invalid type: null, expected a sequence at line 1 column 107)"},
    {"sentiment_with_capital", read_summary,
     R"({"title":"t","topics":[],"key_points":[],"participants":[],"decisions":[],"summary":"s","action_items":[],"sentiment":"Positive"})",
     R"(err:unknown variant `Positive`, expected one of `positive`, `neutral`, `negative`, `mixed` at line 1 column 128)"},
    {"sentiment_in_object_form", read_summary,
     R"({"title":"t","topics":[],"key_points":[],"participants":[],"decisions":[],"summary":"s","action_items":[],"sentiment":{"mixed":null}})",
     R"(ok:{"title":"t","date":null,"duration_minutes":null,"participants":[],"summary":"s","key_points":[],"decisions":[],"action_items":[],"next_meeting":null,"sentiment":"mixed","topics":[]})"},
    {"first_missing_field_in_declared_order", read_summary, R"({"title":"t","topics":[]})",
     R"(err:missing field `participants` at line 1 column 25)"},
};
// Columns count from 1 and point at the last character of the value at fault. In null_action_items
// 103 characters come before null, so its last letter is at column 107. A missing field is
// reported at the closing brace, which is character 25 in first_missing_field_in_declared_order.
// Editing the input of such a row moves its column.
INSTANTIATE_TEST_SUITE_P(Summaries, MeetingSummaryRead, ::testing::ValuesIn(kSummaryCases), json::testing::case_name);

using SummaryItems = std::vector<MeetingActionItem>;

// Items in the summary form take only the listed priorities, in exact case. An unknown key is
// ignored, so dueDate leaves due_date null without an error. The array order is task, owner,
// due_date, priority. In array_form_short only three of the four are there, and the error points
// at the inner closing bracket, column 18.
const ReadCase kSummaryItemCases[] = {
    {"null_or_absent_due_date", read_text<SummaryItems>,
     R"([{"owner":"Nora","task":"a","due_date":null,"priority":"low"},{"owner":"Yann","task":"b","priority":"medium"}])",
     R"(ok:[{"task":"a","owner":"Nora","due_date":null,"priority":"low"},{"task":"b","owner":"Yann","due_date":null,"priority":"medium"}])"},
    {"camel_case_due_date_is_unknown", read_text<SummaryItems>,
     R"([{"owner":"Nora","task":"a","dueDate":"demain","priority":"low"}])",
     R"(ok:[{"task":"a","owner":"Nora","due_date":null,"priority":"low"}])"},
    {"urgent_priority", read_text<SummaryItems>, R"([{"owner":"Nora","task":"a","priority":"urgent"}])",
     R"(err:unknown variant `urgent`, expected one of `high`, `medium`, `low` at line 1 column 47)"},
    {"priority_with_capital", read_text<SummaryItems>, R"([{"owner":"Nora","task":"a","priority":"High"}])",
     R"(err:unknown variant `High`, expected one of `high`, `medium`, `low` at line 1 column 45)"},
    {"without_owner", read_text<SummaryItems>, R"([{"task":"a","due_date":"lundi","priority":"high"}])",
     R"(err:missing field `owner` at line 1 column 50)"},
    {"array_form_in_declared_order", read_text<SummaryItems>, R"([["a","Nora",null,"high"]])",
     R"(ok:[{"task":"a","owner":"Nora","due_date":null,"priority":"high"}])"},
    {"array_form_short", read_text<SummaryItems>, R"([["Nora","a",null]])",
     R"(err:invalid length 3, expected struct MeetingActionItem with 4 elements at line 1 column 18)"},
};
// The prefix keeps test names apart: array_form_in_declared_order is also a row of the summary
// table. Within one table the names must differ, because GoogleTest refuses duplicate parameter
// names.
INSTANTIATE_TEST_SUITE_P(SummaryActionItems, MeetingSummaryRead, ::testing::ValuesIn(kSummaryItemCases),
                         json::testing::case_name);

// Renders the two lists that this table is about; the other keys are covered by the writing tests.
std::string read_stored(std::string_view input) {
  // The text is parsed before the reader sees it, so rows need well-formed JSON. What they test is
  // how the parsed value maps to the two lists.
  auto read = read_stored_meeting_metadata(json::Value::parse(input));
  // A failed read has no lists to write, so the error goes out as the err: text that the rows
  // expect.
  if (!read) return json::testing::render(read);
  std::string out = "ok:";
  // The writer appends to out, behind the prefix. The two key calls below fix the order in the
  // expected strings, whatever order the input has.
  json::ObjectWriter lists(out);
  json::write(lists.key("actionItems"), read->action_items);
  json::write(lists.key("taskProposals"), read->task_proposals);
  // The object has to be finished before out is returned, as the expected strings end with its
  // closing brace.
  lists.close();
  return out;
}

// The UI's form, read from the parsed command argument: no positions in the texts.
const ReadCase kStoredCases[] = {
    {"as_the_summary_command_hands_it_out", read_stored,
     R"({"actionItems":[{"owner":"Nora","task":"Planifier la démo","dueDate":"12 mars","priority":"high"}],
        "taskProposals":[{"text":"Envoyer le planning","dueDate":null,"priority":"medium","assignee":"Yann","confidence":0.875}]})",
     R"(ok:{"actionItems":[{"owner":"Nora","task":"Planifier la démo","dueDate":"12 mars","priority":"high"}],"taskProposals":[{"text":"Envoyer le planning","dueDate":null,"priority":"medium","assignee":"Yann","confidence":0.875}]})"},
    {"both_lists_absent", read_stored, R"({"title":"ignored"})", R"(ok:{"actionItems":[],"taskProposals":[]})"},
    {"null_action_items", read_stored, R"({"actionItems":null})", R"(err:invalid type: null, expected a sequence)"},
    {"null_task_proposals", read_stored, R"({"taskProposals":null})", R"(err:invalid type: null, expected a sequence)"},
    {"free_text_priority", read_stored, R"({"actionItems":[{"owner":"o","task":"t","priority":"urgent"}]})",
     R"(ok:{"actionItems":[{"owner":"o","task":"t","dueDate":null,"priority":"urgent"}],"taskProposals":[]})"},
    {"null_priority", read_stored, R"({"actionItems":[{"owner":"o","task":"t","priority":null}]})",
     R"(err:invalid type: null, expected a string)"},
    {"priority_only_reports_owner", read_stored, R"({"actionItems":[{"priority":"low"}]})",
     R"(err:missing field `owner`)"},
    {"snake_case_due_date_is_unknown", read_stored,
     R"({"actionItems":[{"owner":"o","task":"t","due_date":"lundi","priority":"low"}]})",
     R"(ok:{"actionItems":[{"owner":"o","task":"t","dueDate":null,"priority":"low"}],"taskProposals":[]})"},
    {"item_neither_object_nor_array", read_stored, R"({"actionItems":["t"]})",
     R"(err:invalid type: string "t", expected struct MeetingActionItem)"},
    {"proposal_missing_priority", read_stored, R"({"taskProposals":[{"text":"t","assignee":"a"}]})",
     R"(err:missing field `priority`)"},
    {"proposal_confidences", read_stored,
     R"({"taskProposals":[{"text":"a","priority":"p","confidence":1},{"text":"b","priority":"p","confidence":null},{"text":"c","priority":"p"}]})",
     R"(ok:{"actionItems":[],"taskProposals":[{"text":"a","dueDate":null,"priority":"p","assignee":null,"confidence":1.0},{"text":"b","dueDate":null,"priority":"p","assignee":null,"confidence":null},{"text":"c","dueDate":null,"priority":"p","assignee":null,"confidence":null}]})"},
    {"proposal_confidence_as_text", read_stored, R"({"taskProposals":[{"text":"a","priority":"p","confidence":"0.8"}]})",
     R"(err:invalid type: string "0.8", expected f32)"},
    {"proposal_array_form", read_stored, R"({"taskProposals":[["a","lundi","high","Yann",0.5]]})",
     R"(ok:{"actionItems":[],"taskProposals":[{"text":"a","dueDate":"lundi","priority":"high","assignee":"Yann","confidence":0.5}]})"},
    {"proposal_array_form_of_six", read_stored, R"({"taskProposals":[["a","lundi","high","Yann",0.5,1]]})",
     R"(err:invalid length 6, expected fewer elements in array)"},
    {"proposal_array_form_of_four", read_stored, R"({"taskProposals":[["a","lundi","high","Yann"]]})",
     R"(err:invalid length 4, expected struct MeetingTaskProposal with 5 elements)"},
    {"item_neither_object_nor_array_in_proposals", read_stored, R"({"taskProposals":[5]})",
     R"(err:invalid type: integer `5`, expected struct MeetingTaskProposal)"},
};
// The stored form has camel case keys, puts owner before task, and takes free text as priority, so
// urgent passes here. An absent list becomes an empty one, while null is refused for a list or an
// item's priority. A proposal in array form takes five elements; four and six fail with different
// messages. The confidences 0.875 and 0.5 are exact in binary, so they print unchanged although
// the field is an f32.
INSTANTIATE_TEST_SUITE_P(StoredMetadata, MeetingSummaryRead, ::testing::ValuesIn(kStoredCases),
                         json::testing::case_name);

// The summary command hands items out in the stored form; the save command must take them back as they are.
TEST(StoredMeetingMetadataWrittenBack, ReadsBackUnchanged) {
  // The braces fill fields by position: owner, task, due date, priority for the item, and text,
  // due date, priority, assignee, confidence for the proposal. The item lacks a due date and the
  // proposal has one, so both null and text make the trip.
  const StoredMeetingMetadata metadata{{{"Nora", "Planifier", std::nullopt, "high"}},
                                       {{"Envoyer", "lundi", "low", std::nullopt, 0.5f}}};
  const std::string written = json::to_text(metadata);
  // Comparing texts also catches a key that is written under one name and read under another,
  // since its value would be lost or fail to read.
  EXPECT_EQ(read_value<StoredMeetingMetadata>(written), "ok:" + written);
}

}  // namespace
}  // namespace orlix::ai
