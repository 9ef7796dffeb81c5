/*
 * Fixes how a meeting recap and its topics, actions and speaker resolutions are read from JSON,
 * down to the exact error text. Four tables of cases feed one parameterised test: each case names
 * a reader for its type, and the rendered result, "ok:" with the record written out or "err:" with
 * the message, is compared as a string. Successful cases thus check the writer as well, since
 * absent members must reappear as null or []. A final test takes the opposite path, from records
 * in code to text and back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "orlix/ai/operational_meeting_recap.h"
#include "orlix/json/testing/read_case.h"

namespace orlix::ai {
namespace {

using json::testing::read_bytes;
using json::testing::read_text;
using json::testing::ReadCase;

// The recap arrives in the extraction reply as an optional member; topics and speaker resolutions come back
// from a note's metadata as plain lists.
using MaybeRecap = std::optional<OperationalMeetingRecap>;
using Topics = std::vector<OperationalMeetingTopic>;
using Resolutions = std::vector<OperationalSpeakerResolution>;
using Actions = std::vector<OperationalMeetingAction>;

// Shared by the four tables below. It can serve different types because the type is fixed inside
// each case's reader function and only strings reach the comparison.
class RecapRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(RecapRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// Only the title is required in object form: a missing objective or next_step reads as null and a
// missing list as empty. An explicit null is fine for the optional texts but fails for a list, as
// "null_participants" shows. In array form the optional texts lose that leniency and must be
// present, while lists may still be left off. The length in the error is the zero-based place of
// the first element that cannot be defaulted: two elements and seven both stop at next_step, place
// 7, and one element stops at objective, place 1. Eight elements suffice, as only the participants
// list is missing.
const ReadCase kRecapCases[] = {
    {"null_is_no_recap", read_bytes<MaybeRecap>, R"(null)", R"(ok:null)"},
    {"full_recap", read_bytes<MaybeRecap>,
     R"({"title":"Comité produit","objective":"Arbitrer la roadmap T2",
        "topic_recaps":[{"title":"Facturation","context":"Retards clients","arbitration":["Stripe plutôt que maison"],"status":"decided",
                         "outcomes":["Migration en avril"],"figures":["12 k€"],"open_points":[],"actions":[{"owner":"Léa","action":"Chiffrer","due_date":"fin mars"}]}],
        "speaker_resolutions":[{"labels":["0","2"],"name":"Léa","basis":"explicit_self_identification"}],
        "decisions":["Geler le périmètre"],"open_points":["Budget marketing"],"actions":[{"action":"Partager le CR"}],
        "next_step":"Revue le 12","participants":["Léa","Speaker 1"]})",
     R"(ok:{"title":"Comité produit","objective":"Arbitrer la roadmap T2","topic_recaps":[{"title":"Facturation","context":"Retards clients","arbitration":["Stripe plutôt que maison"],"status":"decided","outcomes":["Migration en avril"],"figures":["12 k€"],"open_points":[],"actions":[{"owner":"Léa","action":"Chiffrer","due_date":"fin mars"}]}],"speaker_resolutions":[{"labels":["0","2"],"name":"Léa","basis":"explicit_self_identification"}],"decisions":["Geler le périmètre"],"open_points":["Budget marketing"],"actions":[{"owner":null,"action":"Partager le CR","due_date":null}],"next_step":"Revue le 12","participants":["Léa","Speaker 1"]})"},
    {"title_only", read_bytes<MaybeRecap>, R"({"title":"Sync"})",
     R"(ok:{"title":"Sync","objective":null,"topic_recaps":[],"speaker_resolutions":[],"decisions":[],"open_points":[],"actions":[],"next_step":null,"participants":[]})"},
    {"null_objective_equals_absent", read_bytes<MaybeRecap>, R"({"title":"Sync","objective":null})",
     R"(ok:{"title":"Sync","objective":null,"topic_recaps":[],"speaker_resolutions":[],"decisions":[],"open_points":[],"actions":[],"next_step":null,"participants":[]})"},
    {"empty_object", read_bytes<MaybeRecap>, R"({})", R"(err:missing field `title` at line 1 column 2)"},
    {"null_participants", read_bytes<MaybeRecap>, R"({"title":"Sync","participants":null})",
     R"(err:invalid type: null, expected a sequence at line 1 column 35)"},
    {"topic_without_title_fails_the_recap", read_bytes<MaybeRecap>,
     R"({"title":"Sync","topic_recaps":[{"status":"open"}]})",
     R"(err:missing field `title` at line 1 column 49)"},
    {"array_form_of_eight", read_bytes<MaybeRecap>, R"(["Sync",null,[],[],["d"],[],[],"next"])",
     R"(ok:{"title":"Sync","objective":null,"topic_recaps":[],"speaker_resolutions":[],"decisions":["d"],"open_points":[],"actions":[],"next_step":"next","participants":[]})"},
    {"array_form_of_two", read_bytes<MaybeRecap>, R"(["Sync",null])",
     R"(err:invalid length 7, expected struct OperationalMeetingRecap with 9 elements at line 1 column 13)"},
    {"array_form_of_seven", read_bytes<MaybeRecap>, R"(["Sync",null,[],[],[],[],[]])",
     R"(err:invalid length 7, expected struct OperationalMeetingRecap with 9 elements at line 1 column 28)"},
    {"array_form_of_one", read_bytes<MaybeRecap>, R"(["Sync"])",
     R"(err:invalid length 1, expected struct OperationalMeetingRecap with 9 elements at line 1 column 8)"},
    {"neither_object_nor_array", read_bytes<MaybeRecap>, R"("Sync")",
     R"(err:invalid type: string "Sync", expected struct OperationalMeetingRecap at line 1 column 6)"},
    {"unknown_keys_at_every_level", read_bytes<MaybeRecap>,
     R"({"title":"Sync","lang":"fr","actions":[{"action":"a","confidence":0.4}],"topic_recaps":[{"title":"t","status":"open","weight":2}]})",
     R"(ok:{"title":"Sync","objective":null,"topic_recaps":[{"title":"t","context":null,"arbitration":[],"status":"open","outcomes":[],"figures":[],"open_points":[],"actions":[]}],"speaker_resolutions":[],"decisions":[],"open_points":[],"actions":[{"owner":null,"action":"a","due_date":null}],"next_step":null,"participants":[]})"},
    {"duplicate_key", read_bytes<MaybeRecap>, R"({"title":"a","decisions":[],"decisions":[]})",
     R"(err:duplicate field `decisions` at line 1 column 39)"},
};
// The prefix keeps the tables apart in the test names. It is needed because some case names, such
// as "array_form_of_two", occur in more than one table; inside a single table the names must be
// unique.
INSTANTIATE_TEST_SUITE_P(Recaps, RecapRead, ::testing::ValuesIn(kRecapCases), json::testing::case_name);

// Status is required but forgiving about its text: the match is case-sensitive, and whatever is
// not one of the six names, "Decided" and the empty string included, becomes information instead
// of an error. The object form {"deferred":null} takes the variant from its key and has the same
// fallback. A number is neither form, so it fails with "expected value". In array form,
// arbitration may be left off but status may not, so arrays of two and of three elements both
// report length 3, the place of status. A plain list, unlike the optional recap, refuses null.
const ReadCase kTopicCases[] = {
    {"six_statuses_matched_exactly", read_text<Topics>,
     R"([{"title":"a","status":"decided"},{"title":"b","status":"partially_decided"},{"title":"c","status":"delivered"},
        {"title":"d","status":"open"},{"title":"e","status":"deferred"},{"title":"f","status":"incident"}])",
     R"(ok:[{"title":"a","context":null,"arbitration":[],"status":"decided","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"b","context":null,"arbitration":[],"status":"partially_decided","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"c","context":null,"arbitration":[],"status":"delivered","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"d","context":null,"arbitration":[],"status":"open","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"e","context":null,"arbitration":[],"status":"deferred","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"f","context":null,"arbitration":[],"status":"incident","outcomes":[],"figures":[],"open_points":[],"actions":[]}])"},
    {"other_statuses_read_as_information", read_text<Topics>,
     R"([{"title":"a","status":"Decided"},{"title":"b","status":"blocked"},{"title":"c","status":"information"},{"title":"d","status":""}])",
     R"(ok:[{"title":"a","context":null,"arbitration":[],"status":"information","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"b","context":null,"arbitration":[],"status":"information","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"c","context":null,"arbitration":[],"status":"information","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"d","context":null,"arbitration":[],"status":"information","outcomes":[],"figures":[],"open_points":[],"actions":[]}])"},
    {"status_in_object_form", read_text<Topics>, R"([{"title":"a","status":{"deferred":null}},{"title":"b","status":{"later":null}}])",
     R"(ok:[{"title":"a","context":null,"arbitration":[],"status":"deferred","outcomes":[],"figures":[],"open_points":[],"actions":[]},{"title":"b","context":null,"arbitration":[],"status":"information","outcomes":[],"figures":[],"open_points":[],"actions":[]}])"},
    {"status_missing", read_text<Topics>, R"([{"title":"a"}])", R"(err:missing field `status` at line 1 column 14)"},
    {"status_as_number", read_text<Topics>, R"([{"title":"a","status":3}])", R"(err:expected value at line 1 column 24)"},
    {"null_outcomes", read_text<Topics>, R"([{"title":"a","status":"open","outcomes":null}])",
     R"(err:invalid type: null, expected a sequence at line 1 column 45)"},
    {"array_form_through_status", read_text<Topics>, R"([["a","ctx",["x"],"open"]])",
     R"(ok:[{"title":"a","context":"ctx","arbitration":["x"],"status":"open","outcomes":[],"figures":[],"open_points":[],"actions":[]}])"},
    {"array_form_of_two", read_text<Topics>, R"([["a",null]])",
     R"(err:invalid length 3, expected struct OperationalMeetingTopic with 8 elements at line 1 column 11)"},
    {"array_form_of_three", read_text<Topics>, R"([["a",null,[]]])",
     R"(err:invalid length 3, expected struct OperationalMeetingTopic with 8 elements at line 1 column 14)"},
    {"list_refuses_null", read_text<Topics>, R"(null)", R"(err:invalid type: null, expected a sequence at line 1 column 4)"},
};
INSTANTIATE_TEST_SUITE_P(Topics, RecapRead, ::testing::ValuesIn(kTopicCases), json::testing::case_name);

// The action text is the one required member. In array form due_date has to be there too, if only
// as null: two elements stop at place 2, although the object form reads a missing due_date as
// null.
const ReadCase kActionCases[] = {
    {"action_only", read_text<Actions>, R"([{"action":"Relancer le client"}])",
     R"(ok:[{"owner":null,"action":"Relancer le client","due_date":null}])"},
    {"owner_only", read_text<Actions>, R"([{"owner":"Paul"}])", R"(err:missing field `action` at line 1 column 17)"},
    {"array_form_short", read_text<Actions>, R"([["Paul","Relancer"]])",
     R"(err:invalid length 2, expected struct OperationalMeetingAction with 3 elements at line 1 column 20)"},
};
INSTANTIATE_TEST_SUITE_P(Actions, RecapRead, ::testing::ValuesIn(kActionCases), json::testing::case_name);

// Basis is strict where a topic's status is lenient: an unlisted name such as "guess" fails the
// whole list. Labels may be absent but not null. The empty array reports length 1 and not 0,
// because labels, at place 0, defaults to an empty list and name is the first element that is
// really needed.
const ReadCase kResolutionCases[] = {
    {"without_labels", read_text<Resolutions>, R"([{"name":"Paul","basis":"direct_address"}])",
     R"(ok:[{"labels":[],"name":"Paul","basis":"direct_address"}])"},
    {"basis_outside_the_three", read_text<Resolutions>, R"([{"labels":["1"],"name":"Paul","basis":"guess"}])",
     R"(err:unknown variant `guess`, expected one of `explicit_self_identification`, `direct_address`, `repeated_consistent_evidence` at line 1 column 46)"},
    {"missing_basis", read_text<Resolutions>, R"([{"labels":["1"],"name":"Paul"}])",
     R"(err:missing field `basis` at line 1 column 31)"},
    {"array_form", read_text<Resolutions>, R"([[["1","3"],"Paul","repeated_consistent_evidence"]])",
     R"(ok:[{"labels":["1","3"],"name":"Paul","basis":"repeated_consistent_evidence"}])"},
    {"empty_array_form", read_text<Resolutions>, R"([[]])",
     R"(err:invalid length 1, expected struct OperationalSpeakerResolution with 3 elements at line 1 column 3)"},
    {"null_labels", read_text<Resolutions>, R"([{"labels":null,"name":"Paul","basis":"direct_address"}])",
     R"(err:invalid type: null, expected a sequence at line 1 column 15)"},
};
INSTANTIATE_TEST_SUITE_P(SpeakerResolutions, RecapRead, ::testing::ValuesIn(kResolutionCases),
                         json::testing::case_name);

// What the note metadata writer stores (every key, the catch-all as its own name) reads back unchanged.
TEST(RecapWrittenBack, ReadsBackUnchanged) {
  // Mixes empty and filled members, so that null, [] and real values all make the trip. The status
  // is the catch-all, which has to be written as "information" to be read as the same value again.
  const Topics topics{{"Budget", std::nullopt, {}, TopicStatus::Information, {"ok"}, {}, {"x"},
                       {{std::nullopt, "Relancer", "lundi"}}}};
  const std::string written = json::to_text(topics);
  // Comparing against the text just written requires the reader's rendering and the writer to
  // agree on key order and spacing, so a member lost or renamed on either side shows up as a
  // difference.
  EXPECT_EQ(read_text<Topics>(written), "ok:" + written);
  const Resolutions resolutions{{{"2"}, "Ana", SpeakerResolutionBasis::DirectAddress}};
  EXPECT_EQ(read_text<Resolutions>(json::to_text(resolutions)), "ok:" + json::to_text(resolutions));
}

}  // namespace
}  // namespace orlix::ai
