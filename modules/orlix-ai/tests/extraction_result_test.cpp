/*
 * Pins how the model's extraction answer is read from JSON, from its parts up to the whole. Each
 * table pairs an input with the exact outcome: "ok:" and the value written again with its defaults
 * filled in, or "err:" and the message with its position. The part tables come first and read
 * tags, action items, facts and enumerations directly, so a failure there shows which type
 * changed. The last table sends complete answers through the production reader and shows that an
 * error in one part refuses the whole answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orlix/ai/extraction_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::read_text;
using json::testing::ReadCase;

// Each case brings its own read function, which lets one test body serve plain types and the
// complete answer alike.
class ExtractionRead : public ::testing::TestWithParam<ReadCase> {};
// Exact text is compared, so a change in field order, in the writing of numbers or in an error's
// wording or column fails a case.
TEST_P(ExtractionRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// All three fields are required, and missing ones are reported in declared order, confidence
// before category. Confidence may be written as an integer, and its range is not checked: 3.5 and
// -1 are kept, so code using it cannot rely on values between 0 and 1. The category must be one of
// five lower-case names, and "Topic" fails the list. Key names are case-sensitive as well, so
// `Name` is skipped like any unknown key and does not count as a duplicate. In array form the
// order is name, confidence, category; swapping the last two is a type error.
const ReadCase kTagCases[] = {
    {"object_form", read_text<std::vector<Tag>>, R"([{"name":"sprint","confidence":0.92,"category":"topic"}])",
     R"(ok:[{"name":"sprint","confidence":0.92,"category":"topic"}])"},
    {"array_form_in_declared_order", read_text<std::vector<Tag>>, R"([["Claire",0.8,"person"]])",
     R"(ok:[{"name":"Claire","confidence":0.8,"category":"person"}])"},
    {"array_form_out_of_order", read_text<std::vector<Tag>>, R"([["Claire","person",0.8]])",
     R"(err:invalid type: string "person", expected f32 at line 1 column 19)"},
    {"array_form_short", read_text<std::vector<Tag>>, R"([["Claire",0.8]])",
     R"(err:invalid length 2, expected struct Tag with 3 elements at line 1 column 15)"},
    {"integer_confidence", read_text<std::vector<Tag>>, R"([{"name":"x","confidence":1,"category":"custom"}])",
     R"(ok:[{"name":"x","confidence":1.0,"category":"custom"}])"},
    {"confidence_out_of_range_kept", read_text<std::vector<Tag>>,
     R"([{"name":"x","confidence":3.5,"category":"project"},{"name":"y","confidence":-1,"category":"location"}])",
     R"(ok:[{"name":"x","confidence":3.5,"category":"project"},{"name":"y","confidence":-1.0,"category":"location"}])"},
    {"confidence_as_text", read_text<std::vector<Tag>>, R"([{"name":"x","confidence":"0.9","category":"topic"}])",
     R"(err:invalid type: string "0.9", expected f32 at line 1 column 31)"},
    {"missing_fields_reported_in_declared_order", read_text<std::vector<Tag>>, R"([{"name":"x"}])",
     R"(err:missing field `confidence` at line 1 column 13)"},
    {"category_with_capital", read_text<std::vector<Tag>>, R"([{"name":"x","confidence":1,"category":"Topic"}])",
     R"(err:unknown variant `Topic`, expected one of `topic`, `project`, `person`, `location`, `custom` at line 1 column 46)"},
    {"duplicate_key", read_text<std::vector<Tag>>, R"([{"name":"x","name":"x","confidence":1,"category":"topic"}])",
     R"(err:duplicate field `name` at line 1 column 19)"},
    {"unknown_keys_ignored", read_text<std::vector<Tag>>,
     R"([{"name":"x","source":{"span":[1,2]},"confidence":0.5,"category":"topic","Name":"y"}])",
     R"(ok:[{"name":"x","confidence":0.5,"category":"topic"}])"},
    {"null_name", read_text<std::vector<Tag>>, R"([{"name":null,"confidence":1,"category":"topic"}])",
     R"(err:invalid type: null, expected a string at line 1 column 13)"},
};
// Googletest requires case names to be unique within one instantiation. The prefix is what lets
// the fact table below reuse names such as `object_form` and `array_form_short`.
INSTANTIATE_TEST_SUITE_P(Tags, ExtractionRead, ::testing::ValuesIn(kTagCases), json::testing::case_name);

// Priority is a closed set here, so "urgent" fails the list. A unit value may also be written as
// an object with a null, as in `{"low":null}`, and is written back as plain text. The due date is
// free text that is neither parsed nor tidied: "vendredi" stays, and an empty text stays empty
// instead of becoming null. Due date and assignee may be absent from an object but not from an
// array, where three elements are refused because four are declared. The key is `due_date`;
// `dueDate` is skipped as unknown, and the date is then null.
const ReadCase kActionItemReadCases[] = {
    {"full", read_text<std::vector<ActionItem>>,
     R"([{"text":"Envoyer le compte rendu","due_date":"vendredi","priority":"high","assignee":"Marc"}])",
     R"(ok:[{"text":"Envoyer le compte rendu","due_date":"vendredi","priority":"high","assignee":"Marc"}])"},
    {"null_due_date_and_no_assignee", read_text<std::vector<ActionItem>>,
     R"([{"text":"Call the bank","due_date":null,"priority":"medium"}])",
     R"(ok:[{"text":"Call the bank","due_date":null,"priority":"medium","assignee":null}])"},
    {"due_date_kept_as_written", read_text<std::vector<ActionItem>>, R"([{"text":"t","due_date":"","priority":"low"}])",
     R"(ok:[{"text":"t","due_date":"","priority":"low","assignee":null}])"},
    {"missing_priority", read_text<std::vector<ActionItem>>, R"([{"text":"t"}])",
     R"(err:missing field `priority` at line 1 column 13)"},
    {"priority_in_object_form", read_text<std::vector<ActionItem>>, R"([{"text":"t","priority":{"low":null}}])",
     R"(ok:[{"text":"t","due_date":null,"priority":"low","assignee":null}])"},
    {"unknown_priority", read_text<std::vector<ActionItem>>, R"([{"text":"t","priority":"urgent"}])",
     R"(err:unknown variant `urgent`, expected one of `high`, `medium`, `low` at line 1 column 32)"},
    {"array_form_with_every_position", read_text<std::vector<ActionItem>>, R"([["t",null,"high",null]])",
     R"(ok:[{"text":"t","due_date":null,"priority":"high","assignee":null}])"},
    {"array_form_without_assignee", read_text<std::vector<ActionItem>>, R"([["t",null,"high"]])",
     R"(err:invalid length 3, expected struct ActionItem with 4 elements at line 1 column 18)"},
    {"camel_case_key_is_unknown", read_text<std::vector<ActionItem>>,
     R"([{"text":"t","dueDate":"demain","priority":"high"}])",
     R"(ok:[{"text":"t","due_date":null,"priority":"high","assignee":null}])"},
};
INSTANTIATE_TEST_SUITE_P(ActionItems, ExtractionRead, ::testing::ValuesIn(kActionItemReadCases), json::testing::case_name);

// A fact's value is always text: the number 42000 is refused, not turned into "42000". The array
// form needs all four positions, so leaving out the confidence is an error at the closing bracket,
// column 23 in the last case.
const ReadCase kFactCases[] = {
    {"object_form", read_text<std::vector<FactItem>>,
     R"([{"subject":"Claire","predicate":"works_at","value":"Acme","confidence":0.7}])",
     R"(ok:[{"subject":"Claire","predicate":"works_at","value":"Acme","confidence":0.7}])"},
    {"value_as_number", read_text<std::vector<FactItem>>,
     R"([{"subject":"car","predicate":"mileage","value":42000,"confidence":0.9}])",
     R"(err:invalid type: integer `42000`, expected a string at line 1 column 53)"},
    {"array_form_short", read_text<std::vector<FactItem>>, R"([["car","colour","red"]])",
     R"(err:invalid length 3, expected struct FactItem with 4 elements at line 1 column 23)"},
};
INSTANTIATE_TEST_SUITE_P(Facts, ExtractionRead, ::testing::ValuesIn(kFactCases), json::testing::case_name);

// Names must match exactly in lower case. There is no fallback for an unknown content type:
// "email" is an error and does not become `other`, so a new kind of note has to be added to the
// enumeration before an answer may use it. The message lists the accepted names in declared order,
// so adding or moving one changes these expected texts. The column is the end of the value, 9 for
// the nine characters of "Meeting" with its quotes.
const ReadCase kEnumerationCases[] = {
    {"content_type_other", read_text<NoteContentType>, R"("other")", R"(ok:"other")"},
    {"content_type_journal_in_object_form", read_text<NoteContentType>, R"({"journal":null})", R"(ok:"journal")"},
    {"content_type_with_capital", read_text<NoteContentType>, R"("Meeting")",
     R"(err:unknown variant `Meeting`, expected one of `meeting`, `workout`, `personal`, `idea`, `task`, `journal`, `other` at line 1 column 9)"},
    {"content_type_outside_the_seven", read_text<NoteContentType>, R"("email")",
     R"(err:unknown variant `email`, expected one of `meeting`, `workout`, `personal`, `idea`, `task`, `journal`, `other` at line 1 column 7)"},
    {"sentiment", read_text<NoteSentiment>, R"("negative")", R"(ok:"negative")"},
    {"sentiment_unknown", read_text<NoteSentiment>, R"("mixed")",
     R"(err:unknown variant `mixed`, expected one of `positive`, `neutral`, `negative` at line 1 column 7)"},
};
INSTANTIATE_TEST_SUITE_P(Enumerations, ExtractionRead, ::testing::ValuesIn(kEnumerationCases),
                         json::testing::case_name);

// Goes through the production entry point for answers and renders the result in the same "ok:" or
// "err:" form as the part tables, so all of them can share one test body.
std::string read_answer(std::string_view text) { return json::testing::render(read_extraction_result(text)); }

// In object form `project_hint`, `workout_data` and `facts` may be left out, giving null, null and
// an empty list, but `tags` must be present and not null. In array form the rules differ. A
// missing hint is passed over, so three elements fail only at the tags, and the error says length
// 4. The facts may be left off the end, so nine elements read, but the workout needs its position
// even when null, so eight fail. A bad fact, workout or content type refuses the whole answer, as
// does text after the closing brace.
const ReadCase kAnswerCases[] = {
    {"full_answer", read_answer,
     R"({
  "title": "Point hebdo produit",
  "summary": "Revue du sprint, priorités de mars.",
  "content_type": "meeting",
  "project_hint": "Refonte onboarding",
  "tags": [{"name": "sprint", "confidence": 0.92, "category": "topic"}],
  "action_items": [{"text": "Envoyer le compte rendu", "due_date": "2025-03-07", "priority": "high", "assignee": "Marc"}],
  "people": ["Claire", "Marc"],
  "sentiment": "positive",
  "workout_data": null,
  "facts": [{"subject": "Claire", "predicate": "leads", "value": "onboarding", "confidence": 0.7}]
})",
     R"(ok:{"title":"Point hebdo produit","summary":"Revue du sprint, priorités de mars.","content_type":"meeting","project_hint":"Refonte onboarding","tags":[{"name":"sprint","confidence":0.92,"category":"topic"}],"action_items":[{"text":"Envoyer le compte rendu","due_date":"2025-03-07","priority":"high","assignee":"Marc"}],"people":["Claire","Marc"],"sentiment":"positive","workout_data":null,"facts":[{"subject":"Claire","predicate":"leads","value":"onboarding","confidence":0.7}]})"},
    {"without_optional_and_defaulted_keys", read_answer,
     R"({"title":"Idée","summary":"s","content_type":"idea","tags":[],"action_items":[],"people":[],"sentiment":"neutral"})",
     R"(ok:{"title":"Idée","summary":"s","content_type":"idea","project_hint":null,"tags":[],"action_items":[],"people":[],"sentiment":"neutral","workout_data":null,"facts":[]})"},
    {"with_a_workout", read_answer,
     R"({"title":"Run","summary":"s","content_type":"workout","tags":[],"action_items":[],"people":[],"sentiment":"positive","workout_data":{"exercises":[{"name":"Course","distance_meters":5000}],"perceived_effort":"moderate"}})",
     R"(ok:{"title":"Run","summary":"s","content_type":"workout","project_hint":null,"tags":[],"action_items":[],"people":[],"sentiment":"positive","workout_data":{"exercises":[{"name":"Course","sets":null,"reps":null,"weight_kg":null,"duration_seconds":null,"distance_meters":5000.0,"height_meters":null,"calories":null,"notes":null}],"blocks":[],"duration_minutes":null,"perceived_effort":"moderate","workout_date":null},"facts":[]})"},
    {"missing_tags", read_answer,
     R"({"title":"t","summary":"s","content_type":"other","action_items":[],"people":[],"sentiment":"neutral"})",
     R"(err:missing field `tags` at line 1 column 102)"},
    {"null_tags", read_answer,
     R"({"title":"t","summary":"s","content_type":"other","tags":null,"action_items":[],"people":[],"sentiment":"neutral"})",
     R"(err:invalid type: null, expected a sequence at line 1 column 61)"},
    {"unknown_content_type_fails_the_answer", read_answer,
     R"({"title":"t","summary":"s","content_type":"Other","tags":[],"action_items":[],"people":[],"sentiment":"neutral"})",
     R"(err:unknown variant `Other`, expected one of `meeting`, `workout`, `personal`, `idea`, `task`, `journal`, `other` at line 1 column 49)"},
    {"one_bad_fact_fails_the_answer", read_answer,
     R"({"title":"t","summary":"s","content_type":"other","tags":[],"action_items":[],"people":[],"sentiment":"neutral","facts":[{"subject":"a","predicate":"b","value":1,"confidence":1}]})",
     R"(err:invalid type: integer `1`, expected a string at line 1 column 161)"},
    {"bad_workout_fails_the_answer", read_answer,
     R"({"title":"t","summary":"s","content_type":"workout","tags":[],"action_items":[],"people":[],"sentiment":"neutral","workout_data":{"blocks":[]}})",
     R"(err:missing field `exercises` at line 1 column 142)"},
    {"duplicate_title", read_answer, R"({"title":"a","title":"b"})", R"(err:duplicate field `title` at line 1 column 20)"},
    {"array_form_may_stop_before_the_project_hint", read_answer, R"(["t","s","other"])",
     R"(err:invalid length 4, expected struct ExtractionResult with 10 elements at line 1 column 17)"},
    {"array_form_without_facts", read_answer, R"(["t","s","task",null,[],[],[],"neutral",null])",
     R"(ok:{"title":"t","summary":"s","content_type":"task","project_hint":null,"tags":[],"action_items":[],"people":[],"sentiment":"neutral","workout_data":null,"facts":[]})"},
    {"array_form_without_workout", read_answer, R"(["t","s","task",null,[],[],[],"neutral"])",
     R"(err:invalid length 8, expected struct ExtractionResult with 10 elements at line 1 column 40)"},
    {"text_after_the_answer", read_answer,
     R"({"title":"t","summary":"s","content_type":"other","tags":[],"action_items":[],"people":[],"sentiment":"neutral"} ok)",
     R"(err:trailing characters at line 1 column 114)"},
};
// The positions in these errors count from the start of the whole answer, not of the part that
// failed: the bad fact value is reported at column 161.
INSTANTIATE_TEST_SUITE_P(Answers, ExtractionRead, ::testing::ValuesIn(kAnswerCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::ai
