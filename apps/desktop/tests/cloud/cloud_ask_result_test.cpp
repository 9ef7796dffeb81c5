/*
 * Checks how a cloud reply and its structured parts are read from JSON, and the exact error text
 * when reading fails. Each table row names a reader, an input and the rendered result, and one
 * parameterized test body compares them for the four tables. The first table goes through the real
 * entry point with a whole reply; the others read a single part directly, which keeps the error
 * columns short. Results start with "ok:" and the value written back as JSON, or with "err:" and
 * the message with its position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cloud/cloud_ask_result.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::cloud {
namespace {

using json::testing::read_bytes;
using json::testing::ReadCase;

// The characters are viewed as bytes without a copy, so the span is valid only as long as body is,
// which covers this one call. Rendering turns either outcome into text, so a success and a failure
// can be compared in the same way.
std::string read_reply(std::string_view body) {
  return json::testing::render(
      read_cloud_ask_result(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
}

// The structured parts as the reply holds them: absent or null is none.
using Briefing = std::optional<CloudRecentBriefing>;
using Plan = std::optional<CloudProposedActionPlan>;
using Sources = std::optional<CloudMemorySources>;

// One fixture serves the four tables below, since a row brings its own reader and the test needs
// to know nothing about the type being read.
class CloudAskRead : public ::testing::TestWithParam<ReadCase> {};
// The comparison is on the full text. A changed key order, a default that appears or disappears,
// or an error reported one column away therefore fails the row.
TEST_P(CloudAskRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Output keys follow the declared order, not the input's: fallback_used comes before briefing in
// the input of recent_briefing but after it in the result. A part that is absent or null is
// written as null, while one bad id inside a part fails the whole reply. A missing field is
// reported at the closing brace: the input of missing_fallback_used is 49 characters long, so the
// column is 49. A value of the wrong type is reported at its last character, which is column 51
// for the quoted "false".
const ReadCase kReplyCases[] = {
    {"answer_only", read_reply,
     R"({"answer":"Tu as 3 tâches en retard.","profile":"default","fallback_used":false,"prompt_version":"ask-v4"})",
     R"(ok:{"answer":"Tu as 3 tâches en retard.","profile":"default","briefing":null,"action_plan":null,"fallback_used":false,"prompt_version":"ask-v4","memory_sources":null})"},
    {"answer_with_sources", read_reply,
     R"({"answer":"Le devis part vendredi.","profile":"default","fallback_used":true,"prompt_version":"ask-v4",
        "memory_sources":{"note_ids":[42,17,42],"task_ids":[-1]}})",
     R"(ok:{"answer":"Le devis part vendredi.","profile":"default","briefing":null,"action_plan":null,"fallback_used":true,"prompt_version":"ask-v4","memory_sources":{"note_ids":[42,17,42],"task_ids":[-1]}})"},
    {"recent_briefing", read_reply,
     R"({"answer":"","profile":"briefing","fallback_used":false,"prompt_version":"brief-v2",
        "briefing":{"headline":"Semaine chargée côté Atlas","overview":"Trois réunions et une livraison.","overview_note_ids":[12,15],
                    "topics":[{"title":"Livraison","summary":"Prévue jeudi.","note_ids":[15]}],
                    "attention":[{"kind":"deadline","text":"Contrat à signer avant lundi","note_ids":[12]}]}})",
     R"(ok:{"answer":"","profile":"briefing","briefing":{"headline":"Semaine chargée côté Atlas","overview":"Trois réunions et une livraison.","overview_note_ids":[12,15],"topics":[{"title":"Livraison","summary":"Prévue jeudi.","note_ids":[15]}],"attention":[{"kind":"deadline","text":"Contrat à signer avant lundi","note_ids":[12]}]},"action_plan":null,"fallback_used":false,"prompt_version":"brief-v2","memory_sources":null})"},
    {"task_action_plan", read_reply,
     R"({"answer":"Je propose deux changements.","profile":"tasks","fallback_used":false,"prompt_version":"plan-v1",
        "action_plan":{"summary":"Décaler et terminer","actions":[
          {"kind":"update_due_date","reason":"Tu as dit jeudi","task_id":31,"due_date":"2025-03-13"},
          {"kind":"log_set","reason":"Série oubliée","set_id":7,"reps":8,"weight_kg":62.5}]}})",
     R"(ok:{"answer":"Je propose deux changements.","profile":"tasks","briefing":null,"action_plan":{"summary":"Décaler et terminer","actions":[{"kind":"update_due_date","reason":"Tu as dit jeudi","task_id":31,"title":null,"project_id":null,"set_id":null,"due_date":"2025-03-13","reps":null,"status":null,"weight_kg":null,"priority":null},{"kind":"log_set","reason":"Série oubliée","task_id":null,"title":null,"project_id":null,"set_id":7,"due_date":null,"reps":8,"status":null,"weight_kg":62.5,"priority":null}]},"fallback_used":false,"prompt_version":"plan-v1","memory_sources":null})"},
    {"null_parts_are_none", read_reply,
     R"({"answer":"a","profile":"p","briefing":null,"action_plan":null,"memory_sources":null,"fallback_used":false,"prompt_version":"v"})",
     R"(ok:{"answer":"a","profile":"p","briefing":null,"action_plan":null,"fallback_used":false,"prompt_version":"v","memory_sources":null})"},
    {"bad_identifier_fails_the_reply", read_reply,
     R"({"answer":"a","profile":"p","fallback_used":false,"prompt_version":"v","memory_sources":{"task_ids":[1,"2"]}})",
     R"(err:invalid type: string "2", expected i64 at line 1 column 106)"},
    {"missing_fallback_used", read_reply, R"({"answer":"a","profile":"p","prompt_version":"v"})",
     R"(err:missing field `fallback_used` at line 1 column 49)"},
    {"fallback_used_as_text", read_reply, R"({"answer":"a","profile":"p","fallback_used":"false","prompt_version":"v"})",
     R"(err:invalid type: string "false", expected a boolean at line 1 column 51)"},
};
// The prefix keeps the tables apart in the test names. Names such as neither_object_nor_array
// occur in several tables, which works because they need to be unique only within one
// instantiation.
INSTANTIATE_TEST_SUITE_P(Replies, CloudAskRead, ::testing::ValuesIn(kReplyCases), json::testing::case_name);

// The headline and overview are required; the three lists become empty when absent, but an
// explicit null is an error. Ids must be whole i64 numbers: 12.0 is refused although it has no
// fraction, and 9223372036854775808 is one above the largest value. The array form fills fields by
// position, so ["h","o"] is enough, while ["h"] fails because the overview has no default. A word
// starting with n is read as null letter by letter: "nul" runs out at column 3, and "none" goes
// wrong at its second letter.
const ReadCase kBriefingCases[] = {
    {"null", read_bytes<Briefing>, R"(null)", R"(ok:null)"},
    {"misspelt_null", read_bytes<Briefing>, R"(nul)", R"(err:EOF while parsing a value at line 1 column 3)"},
    {"other_word_starting_with_n", read_bytes<Briefing>, R"(none)", R"(err:expected ident at line 1 column 2)"},
    {"empty_object", read_bytes<Briefing>, R"({})", R"(err:missing field `headline` at line 1 column 2)"},
    {"headline_and_overview_only", read_bytes<Briefing>, R"({"headline":"h","overview":"o"})",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[],"topics":[],"attention":[]})"},
    {"overview_missing", read_bytes<Briefing>, R"({"headline":"h"})", R"(err:missing field `overview` at line 1 column 16)"},
    {"null_overview_note_ids", read_bytes<Briefing>, R"({"headline":"h","overview":"o","overview_note_ids":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 55)"},
    {"empty_overview_note_ids", read_bytes<Briefing>, R"({"headline":"h","overview":"o","overview_note_ids":[]})",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[],"topics":[],"attention":[]})"},
    {"id_with_fraction", read_bytes<Briefing>, R"({"headline":"h","overview":"o","overview_note_ids":[12.0]})",
     R"(err:invalid type: floating point `12.0`, expected i64 at line 1 column 56)"},
    {"id_as_text", read_bytes<Briefing>, R"({"headline":"h","overview":"o","overview_note_ids":["12"]})",
     R"(err:invalid type: string "12", expected i64 at line 1 column 56)"},
    {"id_beyond_i64", read_bytes<Briefing>, R"({"headline":"h","overview":"o","overview_note_ids":[9223372036854775808]})",
     R"(err:invalid value: integer `9223372036854775808`, expected i64 at line 1 column 71)"},
    {"negative_and_extreme_ids", read_bytes<Briefing>,
     R"({"headline":"h","overview":"o","overview_note_ids":[-1,9223372036854775807,-9223372036854775808]})",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[-1,9223372036854775807,-9223372036854775808],"topics":[],"attention":[]})"},
    {"topic_without_summary", read_bytes<Briefing>, R"({"headline":"h","overview":"o","topics":[{"title":"t","note_ids":[1]}]})",
     R"(err:missing field `summary` at line 1 column 69)"},
    {"point_kind_kept_as_received", read_bytes<Briefing>,
     R"({"headline":"h","overview":"o","attention":[{"kind":"","text":"a"},{"kind":"Risque élevé","text":"b","note_ids":[3]}]})",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[],"topics":[],"attention":[{"kind":"","text":"a","note_ids":[]},{"kind":"Risque élevé","text":"b","note_ids":[3]}]})"},
    {"point_without_kind", read_bytes<Briefing>, R"({"headline":"h","overview":"o","attention":[{"text":"a"}]})",
     R"(err:missing field `kind` at line 1 column 56)"},
    {"topics_twice", read_bytes<Briefing>, R"({"headline":"h","overview":"o","topics":[],"topics":[]})",
     R"(err:duplicate field `topics` at line 1 column 51)"},
    {"array_form_of_two_texts", read_bytes<Briefing>, R"(["h","o"])",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[],"topics":[],"attention":[]})"},
    {"array_form_of_one_text", read_bytes<Briefing>, R"(["h"])",
     R"(err:invalid length 1, expected struct CloudRecentBriefing with 5 elements at line 1 column 5)"},
    {"topic_array_form_of_one_text", read_bytes<Briefing>, R"(["h","o",[],[["t"]]])",
     R"(err:invalid length 1, expected struct CloudRecentBriefingTopic with 3 elements at line 1 column 18)"},
    {"point_array_form", read_bytes<Briefing>, R"(["h","o",[],[],[["risk","r",[4]],["info","i"]]])",
     R"(ok:{"headline":"h","overview":"o","overview_note_ids":[],"topics":[],"attention":[{"kind":"risk","text":"r","note_ids":[4]},{"kind":"info","text":"i","note_ids":[]}]})"},
    {"point_array_form_of_one_text", read_bytes<Briefing>, R"(["h","o",[],[],[["risk"]]])",
     R"(err:invalid length 1, expected struct CloudRecentBriefingPoint with 3 elements at line 1 column 24)"},
    {"neither_object_nor_array", read_bytes<Briefing>, R"("Semaine calme")",
     R"(err:invalid type: string "Semaine calme", expected struct CloudRecentBriefing at line 1 column 15)"},
};
// These rows read the part on its own, so their columns count from the start of the briefing and
// not from the start of a reply around it.
INSTANTIATE_TEST_SUITE_P(Briefings, CloudAskRead, ::testing::ValuesIn(kBriefingCases), json::testing::case_name);

// A plan needs its summary, and an action needs its kind and reason; the other nine action fields
// are written as null when an object leaves them out. The array form is stricter: ["create","r"]
// holds both required values but is refused, because the optional fields have no default by
// position. The plan itself accepts ["s"], since its list of actions does have one. Numbers are
// checked for type and not for meaning, so -2 reps is kept while 3.5 as an id fails. Unknown keys
// such as confidence are dropped without an error.
const ReadCase kPlanCases[] = {
    {"summary_only", read_bytes<Plan>, R"({"summary":"Rien à changer"})", R"(ok:{"summary":"Rien à changer","actions":[]})"},
    {"actions_only", read_bytes<Plan>, R"({"actions":[]})", R"(err:missing field `summary` at line 1 column 14)"},
    {"null_actions", read_bytes<Plan>, R"({"summary":"s","actions":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 29)"},
    {"action_without_reason", read_bytes<Plan>, R"({"summary":"s","actions":[{"kind":"complete","task_id":3}]})",
     R"(err:missing field `reason` at line 1 column 57)"},
    {"action_with_fractional_id", read_bytes<Plan>,
     R"({"summary":"s","actions":[{"kind":"complete","reason":"r","task_id":3.5}]})",
     R"(err:invalid type: floating point `3.5`, expected i64 at line 1 column 71)"},
    {"action_with_negative_reps", read_bytes<Plan>,
     R"({"summary":"s","actions":[{"kind":"log_set","reason":"r","reps":-2}]})",
     R"(ok:{"summary":"s","actions":[{"kind":"log_set","reason":"r","task_id":null,"title":null,"project_id":null,)"
     R"("set_id":null,"due_date":null,"reps":-2,"status":null,"weight_kg":null,"priority":null}]})"},
    {"action_unknown_keys_ignored", read_bytes<Plan>,
     R"({"summary":"s","actions":[{"kind":"create","reason":"r","title":"Appeler Léa","priority":"high","confidence":0.9}]})",
     R"(ok:{"summary":"s","actions":[{"kind":"create","reason":"r","task_id":null,"title":"Appeler Léa","project_id":null,"set_id":null,"due_date":null,"reps":null,"status":null,"weight_kg":null,"priority":"high"}]})"},
    {"action_array_form_short", read_bytes<Plan>, R"({"summary":"s","actions":[["create","r"]]})",
     R"(err:invalid length 2, expected struct CloudProposedAction with 11 elements at line 1 column 40)"},
    {"array_form_of_one_text", read_bytes<Plan>, R"(["s"])", R"(ok:{"summary":"s","actions":[]})"},
    {"empty_array_form", read_bytes<Plan>, R"([])",
     R"(err:invalid length 0, expected struct CloudProposedActionPlan with 2 elements at line 1 column 2)"},
    {"neither_object_nor_array", read_bytes<Plan>, R"(true)",
     R"(err:invalid type: boolean `true`, expected struct CloudProposedActionPlan at line 1 column 4)"},
};
// The rows name types inside their expected errors, such as "struct CloudProposedAction with 11
// elements". Adding a field to an action therefore changes that count, and also the rendered
// actions in this table and in the reply table.
INSTANTIATE_TEST_SUITE_P(ActionPlans, CloudAskRead, ::testing::ValuesIn(kPlanCases), json::testing::case_name);

// Both lists have defaults, so an empty object and an empty array read as the same value, unlike
// the briefing and the plan, where an empty object or array lacks a required text. Ids are neither
// sorted nor merged: [5,3,5] comes back as it was sent. As with the other lists, null does not
// stand for an empty one.
const ReadCase kSourcesCases[] = {
    {"empty_object", read_bytes<Sources>, R"({})", R"(ok:{"note_ids":[],"task_ids":[]})"},
    {"empty_array", read_bytes<Sources>, R"([])", R"(ok:{"note_ids":[],"task_ids":[]})"},
    {"duplicates_kept_in_order", read_bytes<Sources>, R"({"note_ids":[5,3,5]})", R"(ok:{"note_ids":[5,3,5],"task_ids":[]})"},
    {"null_task_ids", read_bytes<Sources>, R"({"task_ids":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 16)"},
    {"neither_object_nor_array", read_bytes<Sources>, R"(7)",
     R"(err:invalid type: integer `7`, expected struct CloudMemorySources at line 1 column 1)"},
};
// A new row here needs a name that no other row of this table uses, because googletest rejects
// duplicate names within one instantiation.
INSTANTIATE_TEST_SUITE_P(MemorySources, CloudAskRead, ::testing::ValuesIn(kSourcesCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::cloud
