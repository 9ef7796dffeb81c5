/*
 * Pins how debrief data is read from JSON, written back and merged into a note's metadata. Table
 * cases pair an input with the exact outcome, either "ok:" and the value written again or "err:"
 * and the message with its position, and one parameterized test runs all the tables. Two key
 * styles meet here: the model's answer uses `due_date` and `project_hint`, while stored metadata
 * uses `dueDate` and `projectHint`. The merge tests then take a model answer across that border
 * and read the result back with the metadata reader.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "orlix/ai/debrief.h"
#include "orlix/ai/note_action_item.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/task_proposal.h"
#include "orlix/json/convert.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::ReadCase;
using json::testing::read_text;
using OptionalDebrief = std::optional<DebriefMeta>;

// One fixture serves several types because each case carries its own read function; a new type
// needs only a table and an instantiation.
class DebriefRead : public ::testing::TestWithParam<ReadCase> {};
// The comparison is on text, so key order, explicit nulls and number form in the output are part
// of what is checked, as is the column in an error.
TEST_P(DebriefRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// The stored form is strict about its three lists: a missing or null list is refused, and only
// `projectHint` may be absent or null. Missing fields are reported in declared order, so an object
// holding only `risks` names `changes`. That error stands at the closing brace, column 27 for the
// 27-character input without `risks`, while a repeated key is reported at the end of its second
// name, before its value. In array form even the optional hint needs its position, so three
// elements are too few. A null document means no debrief.
const ReadCase kDebriefMetaCases[] = {
    {"stored_debrief", read_text<OptionalDebrief>,
     R"({"changes":["Launch moved to 14 March"],"actions":[{"text":"Send the revised plan","dueDate":"2025-03-07","priority":"high","assignee":"Claire","confidence":0.82}],
        "risks":["Supplier delay"],"projectHint":"Atlas launch"})",
     R"(ok:{"changes":["Launch moved to 14 March"],"actions":[{"text":"Send the revised plan","dueDate":"2025-03-07","priority":"high","assignee":"Claire","confidence":0.82}],"risks":["Supplier delay"],"projectHint":"Atlas launch"})"},
    {"null_is_no_debrief", read_text<OptionalDebrief>, R"( null )", "ok:null"},
    {"almost_null_is_a_syntax_error", read_text<OptionalDebrief>, R"(nul)", "err:EOF while parsing a value at line 1 column 3"},
    {"empty_lists", read_text<OptionalDebrief>, R"({"changes":[],"actions":[],"risks":[]})",
     R"(ok:{"changes":[],"actions":[],"risks":[],"projectHint":null})"},
    {"without_risks", read_text<OptionalDebrief>, R"({"changes":[],"actions":[]})",
     "err:missing field `risks` at line 1 column 27"},
    {"missing_reported_in_declared_order", read_text<OptionalDebrief>, R"({"risks":[]})",
     "err:missing field `changes` at line 1 column 12"},
    {"null_list_is_refused", read_text<OptionalDebrief>, R"({"changes":null,"actions":[],"risks":[]})",
     "err:invalid type: null, expected a sequence at line 1 column 15"},
    {"null_project_hint", read_text<OptionalDebrief>, R"({"changes":[],"actions":[],"risks":[],"projectHint":null})",
     R"(ok:{"changes":[],"actions":[],"risks":[],"projectHint":null})"},
    {"snake_case_hint_is_unknown", read_text<OptionalDebrief>, R"({"changes":[],"actions":[],"risks":[],"project_hint":"Atlas"})",
     R"(ok:{"changes":[],"actions":[],"risks":[],"projectHint":null})"},
    {"number_in_changes", read_text<OptionalDebrief>, R"({"changes":["a",3],"actions":[],"risks":[]})",
     "err:invalid type: integer `3`, expected a string at line 1 column 17"},
    {"bad_action_fails_the_debrief", read_text<OptionalDebrief>, R"({"changes":[],"actions":[{"text":"x"}],"risks":[]})",
     "err:missing field `priority` at line 1 column 37"},
    {"array_form", read_text<OptionalDebrief>, R"([["c"],[["t",null,"low",null,null]],["r"],"Atlas"])",
     R"(ok:{"changes":["c"],"actions":[{"text":"t","dueDate":null,"priority":"low","assignee":null,"confidence":null}],"risks":["r"],"projectHint":"Atlas"})"},
    {"array_form_short_of_an_optional", read_text<OptionalDebrief>, R"([[],[],[]])",
     "err:invalid length 3, expected struct DebriefMeta with 4 elements at line 1 column 10"},
    {"duplicate_key", read_text<OptionalDebrief>, R"({"changes":[],"changes":[],"actions":[],"risks":[]})",
     "err:duplicate field `changes` at line 1 column 23"},
    {"as_text", read_text<OptionalDebrief>, R"("none")",
     R"(err:invalid type: string "none", expected struct DebriefMeta at line 1 column 6)"},
};
// Googletest needs the generated names to be unique within one instantiation, so two cases of the
// same table must not share a name. The prefix keeps equal names in different tables apart, such
// as `array_of_three` further down.
INSTANTIATE_TEST_SUITE_P(DebriefMeta, DebriefRead, ::testing::ValuesIn(kDebriefMetaCases), json::testing::case_name);

// Due date and priority are free text here: "next Friday" and "urgent" are kept as written, where
// a fixed set of priorities would refuse the second. Only `text` and `priority` are required, and
// `text` is reported first when both are missing. Confidence is a number or null; the integer 1 is
// accepted and written as 1.0, but the text "0.9" is refused. Object keys may come in another
// order, and the output still follows the declared one. The array form needs all five positions,
// so four elements fail even though the missing one is optional.
const ReadCase kTaskProposalCases[] = {
    {"stored_proposals", read_text<std::vector<TaskProposal>>,
     R"([{"text":"Book the venue","dueDate":"next Friday","priority":"medium","assignee":null,"confidence":0.7},
         {"assignee":"Marc","priority":"urgent","text":"Call the supplier"}])",
     R"(ok:[{"text":"Book the venue","dueDate":"next Friday","priority":"medium","assignee":null,"confidence":0.7},{"text":"Call the supplier","dueDate":null,"priority":"urgent","assignee":"Marc","confidence":null}])"},
    {"whole_confidence", read_text<TaskProposal>, R"({"text":"t","priority":"low","confidence":1})",
     R"(ok:{"text":"t","dueDate":null,"priority":"low","assignee":null,"confidence":1.0})"},
    {"null_confidence", read_text<TaskProposal>, R"({"text":"t","priority":"low","confidence":null})",
     R"(ok:{"text":"t","dueDate":null,"priority":"low","assignee":null,"confidence":null})"},
    {"confidence_as_text", read_text<TaskProposal>, R"({"text":"t","priority":"low","confidence":"0.9"})",
     R"(err:invalid type: string "0.9", expected f32 at line 1 column 47)"},
    {"null_priority", read_text<TaskProposal>, R"({"text":"t","priority":null})",
     "err:invalid type: null, expected a string at line 1 column 27"},
    {"without_priority", read_text<TaskProposal>, R"({"text":"t"})", "err:missing field `priority` at line 1 column 12"},
    {"without_either", read_text<TaskProposal>, R"({})", "err:missing field `text` at line 1 column 2"},
    {"snake_case_due_date_is_unknown", read_text<TaskProposal>, R"({"text":"t","priority":"low","due_date":"demain"})",
     R"(ok:{"text":"t","dueDate":null,"priority":"low","assignee":null,"confidence":null})"},
    {"array_of_five", read_text<TaskProposal>, R"(["t","2025-03-07","high","Ana",0.5])",
     R"(ok:{"text":"t","dueDate":"2025-03-07","priority":"high","assignee":"Ana","confidence":0.5})"},
    {"array_of_four", read_text<TaskProposal>, R"(["t","2025-03-07","high","Ana"])",
     "err:invalid length 4, expected struct TaskProposal with 5 elements at line 1 column 31"},
    {"list_refuses_null", read_text<std::vector<TaskProposal>>, R"(null)",
     "err:invalid type: null, expected a sequence at line 1 column 4"},
};
INSTANTIATE_TEST_SUITE_P(TaskProposal, DebriefRead, ::testing::ValuesIn(kTaskProposalCases), json::testing::case_name);

// These items have no confidence, so the array form has four positions: text, due date, priority,
// assignee. One list may mix objects and arrays, as the first case does. A `due_date` key is
// skipped as unknown and leaves the due date null without an error, so a wrong key style loses the
// value quietly.
const ReadCase kActionItemCases[] = {
    {"stored_items", read_text<std::vector<NoteActionItem>>,
     R"([{"text":"Envoyer le compte rendu","dueDate":"2025-03-03","priority":"high","assignee":"Léa"},["Relancer Paul",null,"low",null]])",
     R"(ok:[{"text":"Envoyer le compte rendu","dueDate":"2025-03-03","priority":"high","assignee":"Léa"},{"text":"Relancer Paul","dueDate":null,"priority":"low","assignee":null}])"},
    {"snake_case_due_date_is_unknown", read_text<NoteActionItem>, R"({"text":"t","priority":"low","due_date":"2025-03-03"})",
     R"(ok:{"text":"t","dueDate":null,"priority":"low","assignee":null})"},
    {"priority_as_number", read_text<NoteActionItem>, R"({"text":"t","priority":1})",
     "err:invalid type: integer `1`, expected a string at line 1 column 24"},
    {"array_of_three", read_text<NoteActionItem>, R"(["t",null,"low"])",
     "err:invalid length 3, expected struct NoteActionItem with 4 elements at line 1 column 16"},
    {"empty_list", read_text<std::vector<NoteActionItem>>, R"([])", "ok:[]"},
};
INSTANTIATE_TEST_SUITE_P(NoteActionItem, DebriefRead, ::testing::ValuesIn(kActionItemCases), json::testing::case_name);

// This is the model's side of an action, where the key is `due_date` and `dueDate` is the one
// ignored. The positions differ from the stored items too: the assignee comes second and the due
// date third, so `["t","Nora",null]` sets the assignee. There is no priority, and only `text` is
// required. An action that cannot be read fails the whole list instead of being dropped: in the
// last case the null text of the second action is refused at column 26.
const ReadCase kDebriefActionCases[] = {
    {"model_actions", read_text<std::vector<DebriefActionItem>>,
     R"([{"text":"Share the budget","assignee":"Nora","due_date":"2025-03-10"},{"text":"Review risks"}])",
     R"(ok:[{"text":"Share the budget","assignee":"Nora","due_date":"2025-03-10"},{"text":"Review risks","assignee":null,"due_date":null}])"},
    {"camel_case_due_date_is_unknown", read_text<DebriefActionItem>, R"({"text":"t","dueDate":"2025-03-10"})",
     R"(ok:{"text":"t","assignee":null,"due_date":null})"},
    {"without_text", read_text<DebriefActionItem>, R"({"assignee":"Nora"})", "err:missing field `text` at line 1 column 19"},
    {"array_of_three", read_text<DebriefActionItem>, R"(["t","Nora",null])",
     R"(ok:{"text":"t","assignee":"Nora","due_date":null})"},
    {"array_of_two", read_text<DebriefActionItem>, R"(["t","Nora"])",
     "err:invalid length 2, expected struct DebriefActionItem with 3 elements at line 1 column 12"},
    {"one_bad_action_fails_the_list", read_text<std::vector<DebriefActionItem>>, R"([{"text":"a"},{"text":null}])",
     "err:invalid type: null, expected a string at line 1 column 26"},
};
INSTANTIATE_TEST_SUITE_P(DebriefActionItem, DebriefRead, ::testing::ValuesIn(kDebriefActionCases), json::testing::case_name);

// The model's answer read, then written in the form the UI and the note metadata receive.
std::string read_answer_write_camel(std::string_view input) {
  auto read = json::from_text<DebriefResult>(input);
  // Takes the JSON error out of the wider error, so the expected text holds only the parser's
  // message and position, without any provider wording around it.
  if (!read) return "err:" + read.error().json_error()->to_string();
  // Writing goes through the production writer, not a test renderer, so these cases also pin the
  // change from `due_date` to `dueDate` and from `project_hint` to `projectHint`.
  return "ok:" + debrief_result_to_json(*read);
}

// The model's answer is read more leniently than the stored form: an absent list becomes empty and
// unknown keys such as `mood` are skipped. The leniency ends there. A null list, a repeated key
// and an action without text each fail the whole answer. Blank space around the object is
// accepted, but other text is not: a code fence fails at column 1, and "done" after the
// 14-character object and a space fails at column 16.
const ReadCase kDebriefAnswerCases[] = {
    {"prompt_skeleton_answered_empty", read_answer_write_camel,
     R"( {"changes": [], "actions": [], "risks": [], "project_hint": null} )",
     R"(ok:{"changes":[],"actions":[],"risks":[],"projectHint":null})"},
    {"only_changes", read_answer_write_camel, R"({"changes":["Launch moved"]})",
     R"(ok:{"changes":["Launch moved"],"actions":[],"risks":[],"projectHint":null})"},
    {"due_date_written_as_dueDate", read_answer_write_camel,
     R"({"actions":[{"text":"Send the plan","assignee":"Claire","due_date":"2025-03-07"},{"text":"Call"}],"risks":["Delay"],"project_hint":"Atlas","mood":"good"})",
     R"(ok:{"changes":[],"actions":[{"text":"Send the plan","assignee":"Claire","dueDate":"2025-03-07"},{"text":"Call","assignee":null,"dueDate":null}],"risks":["Delay"],"projectHint":"Atlas"})"},
    {"action_without_text", read_answer_write_camel, R"({"actions":[{"assignee":"Claire"}]})",
     "err:missing field `text` at line 1 column 33"},
    {"repeated_key", read_answer_write_camel, R"({"risks":[],"risks":[]})", "err:duplicate field `risks` at line 1 column 19"},
    {"null_list", read_answer_write_camel, R"({"changes":null})",
     "err:invalid type: null, expected a sequence at line 1 column 15"},
    {"fenced", read_answer_write_camel, "```json\n{\"changes\":[]}\n```", "err:expected value at line 1 column 1"},
    {"trailing_text", read_answer_write_camel, R"({"changes":[]} done)", "err:trailing characters at line 1 column 16"},
};
INSTANTIATE_TEST_SUITE_P(DebriefResult, DebriefRead, ::testing::ValuesIn(kDebriefAnswerCases), json::testing::case_name);

// The debrief itself is replaced on each merge, while the hint and the proposals are only filled
// in, so what a user already has there survives. A hint is filled when absent or null, but an
// empty text counts as present. Proposals are filled when absent, empty or not an array. Metadata
// that does not parse is treated as absent, whereas valid JSON that is not an object comes back
// unchanged, down to its spacing.
TEST(MergeDebriefIntoMetadata, AddsWhatIsMissingAndKeepsWhatIsThere) {
  // The second action has only a text, so the expected output shows what the merge supplies for
  // the rest: null assignee, due date and confidence, and the priority "medium".
  const DebriefResult full{.changes = {"c"},
                           .actions = {{.text = "Send", .assignee = "Ana", .due_date = "2025-03-07"}, {.text = "Call"}},
                           .risks = {"r"},
                           .project_hint = "Atlas"};
  // An empty debrief still writes its `debrief` member, but adds neither a hint nor a
  // `taskProposals` list.
  const DebriefResult empty{};
  // Keys stand in alphabetical order, at the top level and inside each action, because the merged
  // metadata is written sorted and the comparison is on exact text.
  constexpr std::string_view kFullDebrief =
      R"("debrief":{"actions":[{"assignee":"Ana","confidence":null,"dueDate":"2025-03-07","priority":"medium","text":"Send"},{"assignee":null,"confidence":null,"dueDate":null,"priority":"medium","text":"Call"}],"changes":["c"],"projectHint":"Atlas","risks":["r"]})";
  // The same two actions again, now as the note's own proposals. They appear twice in the result
  // because later changes to the proposals are separate from the stored debrief.
  constexpr std::string_view kProposals =
      R"("taskProposals":[{"assignee":"Ana","confidence":null,"dueDate":"2025-03-07","priority":"medium","text":"Send"},{"assignee":null,"confidence":null,"dueDate":null,"priority":"medium","text":"Call"}])";
  // Joins ready-made members into one object and does not sort them, so each case must list its
  // members in the alphabetical order the merge writes.
  const auto object = [](std::initializer_list<std::string_view> members) {
    std::string out = "{";
    // The text starts as "{", so a size above 1 means a member has already been added and a comma
    // is due: two members "a" and "b" give "{a,b}".
    for (auto m : members) out += (out.size() > 1 ? "," : "") + std::string(m);
    return out + "}";
  };
  const struct {
    const char* name;
    std::optional<std::string> metadata;
    // A reference to `full` or `empty`, which are declared before the table and so outlive it.
    const DebriefResult& debrief;
    std::string expect;
  } cases[] = {
      {"no_metadata", std::nullopt, full, object({kFullDebrief, R"("projectHint":"Atlas")", kProposals})},
      {"unreadable_metadata", "{oops", full, object({kFullDebrief, R"("projectHint":"Atlas")", kProposals})},
      {"other_keys_kept_and_sorted", R"({"z":1,"a":{"k":2}})", full,
       object({R"("a":{"k":2})", kFullDebrief, R"("projectHint":"Atlas")", kProposals, R"("z":1)"})},
      {"non_empty_proposals_kept", R"({"taskProposals":[{"text":"mine","priority":"high"}]})", full,
       object({kFullDebrief, R"("projectHint":"Atlas")", R"("taskProposals":[{"priority":"high","text":"mine"}])"})},
      {"empty_proposals_filled", R"({"taskProposals":[]})", full,
       object({kFullDebrief, R"("projectHint":"Atlas")", kProposals})},
      {"proposals_not_an_array_replaced", R"({"taskProposals":"x"})", full,
       object({kFullDebrief, R"("projectHint":"Atlas")", kProposals})},
      {"null_hint_filled", R"({"projectHint":null})", full, object({kFullDebrief, R"("projectHint":"Atlas")", kProposals})},
      {"empty_text_hint_kept", R"({"projectHint":""})", full, object({kFullDebrief, R"("projectHint":"")", kProposals})},
      {"earlier_debrief_replaced_nothing_added", R"({"debrief":{"changes":["old"]},"projectHint":"P","taskProposals":[{"text":"t"}]})",
       empty,
       object({R"("debrief":{"actions":[],"changes":[],"projectHint":null,"risks":[]})", R"("projectHint":"P")",
               R"("taskProposals":[{"text":"t"}])"})},
      {"repeated_key_keeps_the_last", R"({"k":1,"k":2})", empty,
       object({R"("debrief":{"actions":[],"changes":[],"projectHint":null,"risks":[]})", R"("k":2)"})},
      {"array_returned_as_stored", R"([1, {"b":2,"a":1}])", full, R"([1, {"b":2,"a":1}])"},
      {"text_returned_as_stored", R"("just text")", full, R"("just text")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge_debrief_into_metadata(c.metadata, c.debrief), c.expect);
  }
  // Merging the same debrief again changes nothing: the proposals it added are now non-empty.
  const std::string once = merge_debrief_into_metadata(std::nullopt, full);
  // The stored hint and proposals are kept and the debrief is rebuilt from the same input, so the
  // two texts must match byte for byte.
  EXPECT_EQ(merge_debrief_into_metadata(once, full), once);
}

// What the debrief stores must stay readable as note metadata: one unreadable proposal would hide the note's
// whole metadata from its readers.
TEST(MergeDebriefIntoMetadata, TheNoteMetadataReaderReadsTheResultBack) {
  const DebriefResult debrief{.changes = {"Launch moved"},
                              .actions = {{.text = "Send the plan", .assignee = "Claire", .due_date = "2025-03-07"},
                                          {.text = "Call"}},
                              .risks = {"Delay"},
                              .project_hint = "Atlas"};
  // Starting from metadata with a speaker name makes the test cover both directions: the reader
  // must accept what the merge added, and must still find what was there before.
  const auto read = read_note_metadata(merge_debrief_into_metadata(R"({"speakerNames":{"0":"Ana"}})", debrief));
  ASSERT_TRUE(read) << read.error().to_string();
  // Stops the test here if there is no debrief, because the lines below look inside the optional.
  ASSERT_TRUE(read->debrief);
  EXPECT_EQ(read->debrief->changes, std::vector<std::string>{"Launch moved"});
  EXPECT_EQ(read->debrief->risks, std::vector<std::string>{"Delay"});
  EXPECT_EQ(read->debrief->project_hint, "Atlas");
  // The debrief's actions and the top-level proposals have the same type and come from the same
  // two actions, so one loop checks both copies.
  for (const auto* proposals : {&read->debrief->actions, &read->task_proposals}) {
    // An assertion rather than an expectation, because the lines below index elements 0 and 1 and
    // would read past the end of a shorter list.
    ASSERT_EQ(proposals->size(), 2u);
    EXPECT_EQ((*proposals)[0].text, "Send the plan");
    EXPECT_EQ((*proposals)[0].assignee, "Claire");
    EXPECT_EQ((*proposals)[0].due_date, "2025-03-07");
    EXPECT_EQ((*proposals)[1].assignee, std::nullopt);
    // The model's actions carry no priority, yet the stored form requires one. The merge therefore
    // has to write a value, or the reader would refuse the proposal.
    EXPECT_EQ((*proposals)[1].priority, "medium");
  }
  EXPECT_EQ(read->project_hint, "Atlas");
  EXPECT_EQ(read->speaker_names.at("0"), "Ana");
}

}  // namespace
}  // namespace orlix::ai
