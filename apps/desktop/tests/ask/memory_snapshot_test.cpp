// Memory captures of single notes and the memory-agent snapshot's wire form with its compaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask/ask_test_values.h"
#include "ask/memory_agent_snapshot.h"
#include "ask/memory_capture.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/core/utf8.h"
#include "orlix/core/words.h"

namespace orlix::ask {
namespace {

using test_values::at;

// An omitted summary or metadata is absent, not an empty string; title, type, id and creation time
// are the same for each row.
db::SearchDocumentRow document(std::string transcript, std::optional<std::string> summary = std::nullopt,
                               std::optional<std::string> metadata = std::nullopt) {
  return db::SearchDocumentRow{.id = 7,
                               .title = "  Réunion budget  ",
                               .summary = std::move(summary),
                               .transcription_text = std::move(transcript),
                               .note_type = "meeting",
                               .metadata = std::move(metadata),
                               .created_at = at("2024-03-09T09:00:00Z")};
}

std::string excerpt(const db::SearchDocumentRow& doc, std::optional<std::string_view> question) {
  return ask::memory_capture(doc, question).excerpt;
}

TEST(MemoryCaptureTest, DescribesTheNoteInLocalTimeWithBoundedTexts) {
  // captured_at carries the local offset, so the zone must be set before the captures are made;
  // under other offsets the expected strings would not match.
  time::testing::ZoneScope zone("Europe/Paris");
  auto doc = document(" transcript ", "  " + std::string(250, 's') + " ");
  doc.title = std::string(200, 't');
  const records::MemoryCapture capture = ask::memory_capture(doc, std::nullopt);
  EXPECT_EQ(capture.id, 7);
  EXPECT_EQ(text::count_code_points(capture.title), 180U);
  EXPECT_EQ(capture.captured_at, "2024-03-09T10:00:00+01:00");
  EXPECT_EQ(capture.kind, "meeting");
  ASSERT_TRUE(capture.summary);
  EXPECT_EQ(text::count_code_points(*capture.summary), 200U);
  // The summary is well over the 48 bytes that make it the source when a question is given, yet
  // the transcript is shown: without a question the summary does not replace it.
  EXPECT_EQ(capture.excerpt, "transcript");

  // 22:30 UTC in July is 00:30 the next day at +02:00, so the date moves too. Half a second is
  // written with three digits.
  doc.created_at = at("2024-07-01T22:30:00.5Z");
  doc.summary = " \t ";
  const records::MemoryCapture summer = ask::memory_capture(doc, std::nullopt);
  EXPECT_EQ(summer.captured_at, "2024-07-02T00:30:00.500+02:00");
  EXPECT_EQ(summer.summary, std::nullopt);  // blank
}

// Spaces and punctuation split words; "to" and the lone "l" drop out, while three-letter words
// such as "one" stay. Duplicates are kept. Lower-casing changes the ASCII letters and leaves
// accented capitals, so "ÉTÉ" becomes "ÉtÉ".
TEST(MemoryCaptureTest, QueryTermsAreTheFirstEightLongWords) {
  EXPECT_EQ(ask::memory_query_terms("invoice to Paris"), (std::vector<std::string>{"invoice", "paris"}));
  EXPECT_EQ(ask::memory_query_terms("ÉTÉ été, l'été"), (std::vector<std::string>{"ÉtÉ", "été", "été"}));
  EXPECT_EQ(ask::memory_query_terms("one two three four five six seven eight nine ten").size(), 8U);
}

TEST(MemoryCaptureTest, ExcerptsFollowTheQuestion) {
  const std::string summary47(47, 's');
  const std::string summary48(48, 's');
  const std::string text320(320, 'a');
  // The space at index 200 is no preferred place to cut: 200 + 1 + 119 = 320 characters are kept
  // and the ellipsis comes on top, 321 in all.
  const std::string text400 = std::string(200, 'b') + " " + std::string(199, 'b');
  // "paris" at byte 300 comes before "invoice" at 350: the window starts 157 bytes before it.
  const std::string centred = std::string(300, 'x') + "paris" + std::string(45, 'y') + "invoice" + std::string(43, 'z');
  // The question is optional because absent and empty differ: with nothing to show, an empty
  // question gives a fixed sentence and an absent one gives an empty string.
  const struct {
    const char* name;
    db::SearchDocumentRow doc;
    std::optional<std::string_view> question;
    std::string expected;
  } cases[] = {
      {"47_byte_summary_yields_to_the_transcript", document("the transcript", summary47), "zzz", "the transcript"},
      {"48_byte_summary_is_the_source", document("the transcript", summary48), "zzz", summary48},
      {"blank_transcript_falls_back_to_a_short_summary", document("  ", " short "), "zzz", "short"},
      {"nothing_to_show_with_a_question", document(" ", std::nullopt), "", "No excerpt available."},
      {"nothing_to_show_without_a_question", document(" ", std::nullopt), std::nullopt, ""},
      {"320_characters_stay_whole", document(text320), "nothing", text320},
      {"400_characters_without_a_term", document(text400), "nothing", std::string(200, 'b') + " " +
                                                                           std::string(119, 'b') + "\u2026"},
      {"centred_on_the_earliest_term", document(centred), "invoice to Paris",
       "\u2026" + centred.substr(143)},
  };
  // In the centred case "invoice" comes first in the question, but the position in the text
  // decides. The window starts at 300 - 157 = 143 and reaches the end of the 400 bytes, so no
  // ellipsis follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(excerpt(c.doc, c.question), c.expected);
  }
}

// Term positions come from the lower-cased copy while the cut is made in the original, whose byte
// offsets can differ. The window therefore has to be clamped to the text and aligned to whole
// characters, or the excerpt could be invalid UTF-8.
TEST(MemoryCaptureTest, LowerCasingThatGrowsTheTextNeverCutsOutsideItOrInsideACharacter) {
  // "İ" (2 bytes) lower-cases to "i̇" (3 bytes): every one before the term moves its position by a byte.
  auto repeat = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  // In the first case "invoice" is at byte 2 + 600 = 602 of the text but at 603 of the lower-cased
  // copy. In the last, "xyz" is at 600 of a 603-byte text but at 900 of the copy.
  const struct {
    const char* name;
    std::string text;
    std::string expected_start;
  } cases[] = {
      // The window's start falls inside an "é" and moves back to its first byte.
      {"start_inside_a_character", "\u0130" + repeat("é", 300) + "invoice" + repeat("é", 300), "\u2026é"},
      // The window's end falls inside an "İ" and moves on past it.
      {"end_inside_a_character", repeat("\u0130", 10) + " invoice " + repeat("\u0130", 300), "\u0130"},
      // The term is found beyond the end of the text itself: the window is empty.
      {"position_past_the_end", repeat("\u0130", 300) + "xyz", "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = excerpt(document(c.text), "invoice xyz");
    EXPECT_TRUE(text::utf8::is_valid(got)) << got;
    EXPECT_EQ(got.rfind(c.expected_start, 0), 0U) << got;
    if (std::string_view(c.name) != "position_past_the_end") {
      EXPECT_NE(got.find("invoice"), std::string::npos) << got;
    }
  }
  EXPECT_EQ(excerpt(document(repeat("\u0130", 300) + "xyz"), "xyz"), "\u2026");
}

TEST(MemoryCaptureTest, MetadataListsLeadTheExcerpt) {
  // Entries of the wrong type are skipped: the 5 under "text", the bare "plain" and the 3. An
  // empty "text" is still a string and keeps its bullet, hence the expected item with nothing
  // after the dash.
  const std::string items = R"({"actionItems":[{"text":"Send invoice"},{"text":5},"plain",{"text":""}],)"
                            R"("key_points":["Budget up",3]})";
  EXPECT_EQ(excerpt(document("Long talk about money", std::nullopt, items), std::nullopt),
            "Action items:\n  - Send invoice\n  - \nKey points:\n  - Budget up\n\nTranscript: Long talk about money");
  // A present key that holds no list ends the step: the other spelling is not consulted.
  EXPECT_EQ(excerpt(document("Talk", std::nullopt, R"({"actionItems":"x","action_items":[{"text":"a"}]})"), "q"),
            "Talk");
  EXPECT_EQ(excerpt(document(" ", std::nullopt, R"({"keyPoints":["Only point"]})"), std::nullopt),
            "Key points:\n  - Only point");
  EXPECT_EQ(excerpt(document("Talk", std::nullopt, "not json"), std::nullopt), "Talk");
  EXPECT_EQ(excerpt(document("Talk", std::nullopt, "[1]"), std::nullopt), "Talk");

  // The lead up to and including "Transcript: " takes 13 + 1 + 12 + 2 + 12 = 40 characters. A
  // transcript cut to 320 plus an ellipsis would make 361, so 360 is a bound on the whole excerpt,
  // lists included.
  const std::string long_capture =
      excerpt(document(std::string(500, 'w'), std::nullopt, R"({"action_items":[{"text":"Call Bob"}]})"), "zzz");
  EXPECT_EQ(long_capture.rfind("Action items:\n  - Call Bob\n\nTranscript: www", 0), 0U) << long_capture;
  EXPECT_EQ(text::count_code_points(long_capture), 360U);
}

ask::QATurn turn(std::string role, std::string text, std::vector<std::int64_t> notes = {},
            std::vector<std::int64_t> tasks = {}) {
  return ask::QATurn{std::move(role), std::move(text), std::move(notes), std::move(tasks)};
}

TEST(MemorySnapshotTest, HistoryTurnsBecomeBoundedConversationItems) {
  EXPECT_EQ(ask::snapshot_turn_from_history(turn("User", "hello")), std::nullopt);
  EXPECT_EQ(ask::snapshot_turn_from_history(turn("user", " \n\t ")), std::nullopt);
  // Ids that are not positive go before the list is cut to twelve. Cut first, 0 and -3 would take
  // two places and the result would end at 10.
  std::vector<std::int64_t> notes = {0, -3};
  for (std::int64_t i = 1; i <= 14; ++i) notes.push_back(i);
  auto item = ask::snapshot_turn_from_history(turn("assistant", "  " + std::string(700, 'a'), notes, {5, 0, 6}));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->role, "assistant");
  EXPECT_EQ(text::count_code_points(item->text), 600U);
  EXPECT_EQ(item->note_ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(item->task_ids, (std::vector<std::int64_t>{5, 6}));
}

TEST(MemorySnapshotTest, OnlyTheNewestAssistantTurnNamesReferencedTasks) {
  // The result is a set, so ids come out ascending without 0 and -1. With the flag false the same
  // history names no tasks.
  const std::vector<ask::QATurn> answered = {turn("user", "q"), turn("assistant", "a", {}, {42, 0, -1, 7})};
  EXPECT_EQ(ask::referenced_task_ids_for_snapshot(answered, true), (std::set<std::int64_t>{7, 42}));
  EXPECT_TRUE(ask::referenced_task_ids_for_snapshot(answered, false).empty());
  // The assistant's turn has to be the last one: a user turn after it empties the result, with no
  // search further back.
  const std::vector<ask::QATurn> asked_again = {turn("assistant", "a", {}, {42}), turn("user", "and?")};
  EXPECT_TRUE(ask::referenced_task_ids_for_snapshot(asked_again, true).empty());
  EXPECT_TRUE(ask::referenced_task_ids_for_snapshot({}, true).empty());
}

records::MemoryCapture capture(std::int64_t id, std::string excerpt_text = "e") {
  return records::MemoryCapture{id, "Note", "2024-03-09T10:00:00+01:00", "voice", std::nullopt, std::move(excerpt_text)};
}

// Optional fields left unset here must appear as null in the wire form, not be missing.
ask::SnapshotTask task(std::int64_t id, std::string title = "Task") {
  return ask::SnapshotTask{.id = id, .title = std::move(title), .status = "todo", .priority = "medium",
                      .created_at = "2024-03-01T10:00:00Z"};
}

// The whole text is compared, so a renamed, moved or added key fails here. Empty lists are written
// as [] and accented letters unescaped.
TEST(MemorySnapshotTest, WritesOneCompactObjectInKeyOrderWithNullsKept) {
  ask::MemoryAgentSnapshot s;
  s.as_of_date = "2024-03-10";
  s.conversation = {ask::SnapshotTurn{"user", "Où est la facture ?", {3}, {}}};
  ask::SnapshotTask payer = task(42, "Payer é");
  payer.priority = "high";
  payer.due_date = "2024-03-12";
  s.open_tasks = {payer};
  s.focus_task_ids = {42};
  s.recent_captures = {capture(3, "é")};
  auto text = ask::serialize_memory_agent_snapshot(s);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text,
            R"({"version":3,"as_of_date":"2024-03-10","exact_scope":false,)"
            R"("conversation":[{"role":"user","text":"Où est la facture ?","note_ids":[3],"task_ids":[]}],)"
            R"("open_tasks":[{"id":42,"title":"Payer é","description":null,"status":"todo","priority":"high",)"
            R"("due_date":"2024-03-12","assignee":null,"project":null,"next_action":null,)"
            R"("created_at":"2024-03-01T10:00:00Z","note_id":null}],"focus_task_ids":[42],)"
            R"("recent_captures":[{"id":3,"title":"Note","captured_at":"2024-03-09T10:00:00+01:00","kind":"voice",)"
            R"("summary":null,"excerpt":"é"}],"scoped_captures":[],"search_results":[]})");
}

TEST(MemorySnapshotTest, ExactScopeKeepsTheLastTwoTurnsAndTheFocusedTasksOnly) {
  ask::MemoryAgentSnapshot s;
  s.exact_scope = true;
  s.conversation = {ask::SnapshotTurn{"user", "1"}, ask::SnapshotTurn{"assistant", "2"}, ask::SnapshotTurn{"user", "3"}};
  s.open_tasks = {task(1), task(2), task(3)};
  s.focus_task_ids = {3, 1};
  s.recent_captures = {capture(1)};
  s.scoped_captures = {capture(2)};
  s.search_results = {capture(3)};
  ask::MemoryAgentSnapshot once = s;
  ask::constrain_memory_snapshot_to_exact_scope(once);
  ASSERT_EQ(once.conversation.size(), 2U);
  EXPECT_EQ(once.conversation[0].text, "2");
  ASSERT_EQ(once.open_tasks.size(), 2U);
  // Tasks keep the order of open_tasks, 1 then 3, although the focus list says 3 then 1.
  EXPECT_EQ(once.open_tasks[0].id, 1);
  EXPECT_EQ(once.open_tasks[1].id, 3);
  EXPECT_TRUE(once.recent_captures.empty());
  EXPECT_TRUE(once.search_results.empty());
  EXPECT_EQ(once.scoped_captures.size(), 1U);
  ask::MemoryAgentSnapshot twice = once;
  ask::constrain_memory_snapshot_to_exact_scope(twice);
  EXPECT_EQ(*ask::serialize_memory_agent_snapshot(twice), *ask::serialize_memory_agent_snapshot(once));

  // s was not constrained by hand and still holds three open tasks, so the serializer applies the
  // constraint itself. In exact scope an empty focus list means no tasks, not all of them.
  s.focus_task_ids.clear();
  auto text = ask::serialize_memory_agent_snapshot(s);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("open_tasks":[],)"), std::string::npos) << *text;

  s.exact_scope = false;
  ask::MemoryAgentSnapshot unchanged = s;
  ask::constrain_memory_snapshot_to_exact_scope(unchanged);
  EXPECT_EQ(unchanged.open_tasks.size(), 3U);
  EXPECT_EQ(unchanged.conversation.size(), 3U);
}

TEST(MemorySnapshotTest, AtTheBoundTheTextIsKeptAndOneCharacterMoreDropsTheLastSearchResult) {
  ask::MemoryAgentSnapshot s;
  s.as_of_date = "2024-03-10";
  s.search_results = {capture(1), capture(2)};
  s.scoped_captures = {capture(3, "")};
  // Measured with an empty excerpt, so each character added there raises the total by one: 1 for
  // "é" and 31000 - base - 1 for the rest give exactly 31000.
  const std::size_t base = text::count_code_points(*ask::serialize_memory_agent_snapshot(s));
  // "é" counts as one character though it takes two bytes.
  s.scoped_captures[0].excerpt = "é" + std::string(ask::kSnapshotMaxChars - base - 1, 'x');
  auto exact = ask::serialize_memory_agent_snapshot(s);
  ASSERT_TRUE(exact);
  EXPECT_EQ(text::count_code_points(*exact), 31000U);
  EXPECT_NE(exact->find(R"("search_results":[{"id":1,)"), std::string::npos);
  EXPECT_NE(exact->find(R"({"id":2,)"), std::string::npos);

  s.scoped_captures[0].excerpt += "x";
  auto over = ask::serialize_memory_agent_snapshot(s);
  ASSERT_TRUE(over);
  EXPECT_NE(over->find(R"("search_results":[{"id":1,)"), std::string::npos);
  EXPECT_EQ(over->find(R"({"id":2,)"), std::string::npos);
}

TEST(MemorySnapshotTest, CompactionStopsAtItsFloorsWhateverTheScopedCaptures) {
  ask::MemoryAgentSnapshot s;
  for (int i = 0; i < 6; ++i) s.conversation.push_back(ask::SnapshotTurn{"user", std::to_string(i)});
  for (int i = 1; i <= 6; ++i) s.recent_captures.push_back(capture(i));
  for (int i = 1; i <= 22; ++i) s.open_tasks.push_back(task(i));
  s.search_results = {capture(9)};
  // This excerpt alone exceeds the 31000 limit and scoped captures are not shortened. Once the
  // other lists are at their floors, the call returns an error instead of an oversized text.
  s.scoped_captures = {capture(10, std::string(40000, 'x'))};
  auto text = ask::serialize_memory_agent_snapshot(s);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "Ask memory context is too large after safe compaction.");
}

TEST(MemorySnapshotTest, ACompactedTaskLeavesTheFocusListEvenWhenListedTwice) {
  ask::MemoryAgentSnapshot s;
  // The titles take 21 * 1300 = 27300 characters and each task adds about 190 for keys and fixed
  // values, roughly 31300 in all. The tasks alone are over the limit; 20 of them come to about
  // 29850.
  for (int i = 1; i <= 21; ++i) s.open_tasks.push_back(task(i, std::string(1300, 't')));
  // Task 21 is last in open_tasks and is dropped although it has focus. Removing just its first
  // entry here would leave [5,21], an id with no task behind it.
  s.focus_task_ids = {21, 5, 21};
  s.conversation = {ask::SnapshotTurn{"user", "a"}, ask::SnapshotTurn{"user", "b"}, ask::SnapshotTurn{"user", "c"},
                    ask::SnapshotTurn{"user", "d"}, ask::SnapshotTurn{"user", "e"}};
  auto text = ask::serialize_memory_agent_snapshot(s);
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_NE(text->find(R"("focus_task_ids":[5],)"), std::string::npos);
  EXPECT_EQ(text->find(R"("id":21,)"), std::string::npos);
  // The conversation above the floor went first: the oldest item is gone.
  EXPECT_EQ(text->find(R"("text":"a")"), std::string::npos);
  // Without "a" the text is still too long, since the tasks alone exceed the limit. "b" stays
  // because four turns are the floor, so a task has to go next.
  EXPECT_NE(text->find(R"("text":"b")"), std::string::npos);
}

}  // namespace
}  // namespace orlix::ask
