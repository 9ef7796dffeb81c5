/*
 * Checks NoteRepository's full-text search, type counts, search documents and embedding backfill,
 * with a fresh database for each test. The fixture stores a note by making a pending capture and
 * then overwriting its transcript and title with plain SQL, and the queries run on the same
 * connection. One clock serves both the captures and the repository and moves on a second per
 * note, so ids and creation times rise together and the date cases can name exact seconds. Ranking
 * is checked both against hand-picked orders and against a direct bm25 query over the same index.
 * The last test stores no notes and reads rows built from SQL literals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::exec;
using testing::ManualClock;
using testing::outcome;
using testing::select_row;

// Alice is the default owner of a fixture; notes given to Bob show that results stop at the
// caller's own.
constexpr std::string_view kAlice = "auth:issuer:alice";
constexpr std::string_view kBob = "auth:issuer:bob";

// Filled with designated initializers, which C++ accepts only in the order of declaration, so
// .title must come before .transcript, .type and .extra_sql. Members left out keep the defaults
// below.
struct NoteFixture {
  std::string_view owner = kAlice;
  std::string title;
  std::string transcript;
  NoteType type = NoteType::Voice;
  std::string extra_sql;  // more "column = value" assignments for the note, e.g. "summary = 'x'"
};

// GoogleTest builds a new instance per test, so the ids and the clock start over each time and a
// test can rely on its first note being made at 08:00:01.
class NoteSearchTest : public ::testing::Test {
 protected:
  // Stores a capture for the fixture's owner one second after the previous one and returns the note id.
  std::int64_t add(const NoteFixture& fixture) {
    // Advancing first puts the first note at 08:00:01 and the second at 08:00:02. The date filters
    // further down depend on these seconds, so adding a note in the middle of a test shifts the
    // later ones.
    clock_.advance(1s);
    auto rows = NoteRecordingRepository(clock_).create_pending_capture(
        conn_, {.owner_key = std::string(fixture.owner), .file_path = "/rec/n.wav", .duration_ms = 1,
                .file_size_bytes = 1, .note_type = fixture.type});
    // EXPECT and a plain return are used because ASSERT macros need a function that returns void.
    // The 0 stands for no note, as SQLite numbers rows from 1 by itself.
    EXPECT_TRUE(rows) << outcome(rows);
    if (!rows) return 0;
    const std::string id = std::to_string(rows->note.id);
    // The transcript lives in its own table, not in the note, so a hit on a transcript word shows
    // that the index covers the joined text too.
    sql("UPDATE transcriptions SET text = '" + fixture.transcript + "' WHERE id = " +
        std::to_string(rows->transcription.id));
    // The comma is added only when there is more to assign; a trailing comma before WHERE would be
    // a syntax error.
    sql("UPDATE notes SET title = '" + fixture.title + "'" + (fixture.extra_sql.empty() ? "" : ", " + fixture.extra_sql) +
        " WHERE id = " + id);
    return rows->note.id;
  }
  void sql(const std::string& statement) { exec(conn_, statement); }

  // Runs a search and reduces the hits to their ids, checking the order of the scores on the way.
  // A failed search is reported and gives an empty list, so a test that expects no ids still fails
  // through the EXPECT.
  std::vector<std::int64_t> search_ids(std::string_view owner, std::string_view query,
                                       std::optional<NoteType> type = std::nullopt, std::int64_t limit = 50,
                                       std::int64_t offset = 0) {
    auto hits = notes_.search(conn_, owner, query, type, limit, offset);
    EXPECT_TRUE(hits) << outcome(hits);
    std::vector<std::int64_t> ids;
    if (!hits) return ids;
    // Starts below any score bm25 can give here, so the first hit passes. Scores then may stay
    // equal or rise: -2.1, -1.4, -1.4 is accepted, -1.4 followed by -2.1 is not.
    double previous = -1e300;
    for (const auto& [note, score] : *hits) {
      EXPECT_GE(score, previous) << "hits must come best (most negative bm25) first";
      previous = score;
      ids.push_back(note.id);
    }
    return ids;
  }

  // Members are initialized in the order of declaration, so clock_ must stay above notes_, which
  // is built from it.
  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  NoteRepository notes_{clock_};
};

using Ids = std::vector<std::int64_t>;

TEST_F(NoteSearchTest, FindsTheOwnersLiveNotesBestMatchFirst) {
  // One mention diluted by a long text, which bm25 ranks below a single mention in a short one.
  const auto weak = add({.title = "Team lunch",
                         .transcript = "someone mentioned the budget once during a long talk about other things"});
  // Four mentions in all, one in the title and three in the transcript, which should put this note
  // first.
  const auto strong = add({.title = "Budget review", .transcript = "budget budget and the budget again"});
  // The word occurs only in the summary and in the plural, so a hit for "budget" needs both an
  // index over summaries and stemming.
  const auto in_summary = add({.title = "Friday", .transcript = "nothing", .extra_sql = "summary = 'budgets'"});
  const auto deleted = add({.title = "Budget", .transcript = "budget", .extra_sql = "deleted_at = created_at"});
  const auto bobs = add({.owner = kBob, .title = "Budget budget", .transcript = "budget"});
  const auto unrelated = add({.title = "Groceries", .transcript = "milk and eggs"});
  (void)deleted;

  // bm25: more mentions rank higher, and one mention in a short text outranks one in a long text.
  EXPECT_EQ(search_ids(kAlice, "budget"), (Ids{strong, in_summary, weak}));
  // Bob's note matches strongly, yet it shows up for Bob alone. An owner without notes gets an
  // empty list, not an error.
  EXPECT_EQ(search_ids(kBob, "budget"), (Ids{bobs}));
  EXPECT_EQ(search_ids("auth:issuer:carol", "budget"), Ids{});
  // With limit 1 and offset 1 the page is the second entry of the ranking above. The offset counts
  // Alice's hits, so Bob's strong match does not use up a place.
  EXPECT_EQ(search_ids(kAlice, "budget", std::nullopt, 1, 1), (Ids{in_summary}));
  // Terms are alternatives: either word finds a note.
  Ids either = search_ids(kAlice, "groceries friday");
  // The test makes no claim about which of the two ranks higher, so the ids are sorted before they
  // are compared; in_summary was stored first and has the lower id.
  std::sort(either.begin(), either.end());
  EXPECT_EQ(either, (Ids{in_summary, unrelated}));
}

// The ranking over every match filtered to the owner's live notes of the type: what search must return
// page by page, however the owner's notes are spread among the matches.
std::vector<std::pair<std::int64_t, double>> reference_page(Connection& conn, std::string_view owner,
                                                             std::string_view query, std::optional<NoteType> type,
                                                             std::int64_t limit, std::int64_t offset) {
  // The owner and deletion conditions sit in the same statement as the match, so LIMIT and OFFSET
  // count rows that have already been filtered. That makes this query slow to scale but simple to
  // trust as the yardstick.
  std::string sql =
      "SELECT n.id AS id, bm25(notes_fts) AS score FROM notes n JOIN notes_fts ON n.id = notes_fts.rowid "
      "WHERE notes_fts MATCH ? AND n.deleted_at IS NULL AND n.owner_key = ?";
  // The same query builder as the repository's helpers offer is used, so differences can come from
  // paging and filtering, not from other search terms. The result is dereferenced directly, so the
  // query passed in must hold at least one term.
  auto match = notes::build_fts5_query(query);
  std::vector<SqlValue> params{*match, std::string(owner)};
  // Values are appended in the order of their placeholders: match, owner, the optional type, then
  // limit and offset. With a type the limit is parameter 4, without one it is parameter 3.
  if (type) {
    sql += " AND n.note_type = ?";
    params.emplace_back(std::string(enum_text(*type)));
  }
  // FTS5's bm25 gives lower numbers to better matches, so ascending order is best first. Equal
  // scores would leave the order open, which is why the notes compared here must not tie.
  sql += " ORDER BY score LIMIT ? OFFSET ?";
  params.emplace_back(limit);
  params.emplace_back(offset);
  auto st = conn.prepare(sql);
  EXPECT_TRUE(st) << outcome(st);
  std::vector<std::pair<std::int64_t, double>> out;
  if (!st) return out;
  // SQLite numbers its parameters from 1, the vector from 0.
  for (std::size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
  for (;;) {
    // A step has three outcomes: an error, success without a row at the end of the result, and a
    // row. The first two both leave the loop, but the error is reported first.
    auto row = st->step();
    EXPECT_TRUE(row) << outcome(row);
    if (!row || !*row) break;
    out.emplace_back((*row)->find("id")->as_integer(), (*row)->find("score")->as_real());
  }
  return out;
}

// Compares pages of search with the reference query while the best matches belong to somebody
// else, the case in which cutting to the page size before filtering by owner would lose hits.
TEST_F(NoteSearchTest, PagesFollowTheOwnersRankingWhereverOtherNotesRank) {
  // Bob's notes mention the word most and take every top place; Alice's are spread below them, some soft-
  // deleted, some meetings. Every Alice note differs in mentions and length, so no two scores tie.
  for (int i = 0; i < 40; ++i) add({.owner = kBob, .title = "Budget budget", .transcript = "budget budget budget"});
  std::string filler;
  // Note i gets i % 4 + 1 mentions and i filler words, is a meeting if 3 divides i and deleted if
  // 5 does. Note 5, for example, has two mentions and five fillers and is a deleted voice note.
  // Notes 5, 10 and 15 are deleted; the live meetings are 3, 6, 9 and 12.
  for (int i = 1; i <= 16; ++i) {
    filler += " filler";
    std::string mentions;
    for (int m = 0; m <= i % 4; ++m) mentions += "budget ";
    add({.title = "Note " + std::to_string(i),
         .transcript = mentions + filler,
         .type = i % 3 == 0 ? NoteType::Meeting : NoteType::Voice,
         .extra_sql = i % 5 == 0 ? "deleted_at = created_at" : ""});
  }
  // With 13 live notes, limit 3 at offset 11 gives a short last page of two. Limit 0 gives nothing
  // and a negative limit means no limit in SQLite; search has to agree with both. The meeting page
  // takes the second and third of four.
  const struct {
    std::optional<NoteType> type;
    std::int64_t limit, offset;
  } kPages[] = {
      {std::nullopt, 5, 0}, {std::nullopt, 5, 5}, {std::nullopt, 50, 0}, {std::nullopt, 3, 11},
      {std::nullopt, 0, 0}, {std::nullopt, -1, 0}, {NoteType::Meeting, 2, 1}, {NoteType::Voice, 20, 0},
  };
  for (const auto& page : kPages) {
    SCOPED_TRACE(::testing::Message() << "type " << (page.type ? enum_text(*page.type) : "any") << " limit "
                                      << page.limit << " offset " << page.offset);
    auto hits = notes_.search(conn_, kAlice, "budget", page.type, page.limit, page.offset);
    ASSERT_TRUE(hits) << outcome(hits);
    std::vector<std::pair<std::int64_t, double>> found;
    for (const auto& [note, score] : *hits) found.emplace_back(note.id, score);
    // Ids and scores are compared exactly, so search must hand out the unchanged bm25 value, not a
    // rounded or rescaled one.
    EXPECT_EQ(found, reference_page(conn_, kAlice, "budget", page.type, page.limit, page.offset));
  }
  EXPECT_EQ(search_ids(kAlice, "budget").size(), 13u);  // 16 notes, 3 soft-deleted
}

// When the owner's notes are the best matches, the first pass alone answers; a restored note ranks again.
TEST_F(NoteSearchTest, SoftDeletedNotesAreNeverFoundAndRestoredOnesAreFoundAgain) {
  const auto kept = add({.title = "Budget", .transcript = "budget"});
  const auto restored = add({.title = "Budget review", .transcript = "budget budget"});
  add({.owner = kBob, .title = "Budget", .transcript = "budget budget budget"});
  const Ids before = search_ids(kAlice, "budget");
  // Stops here if a hit is missing, since before[1] is read at the end.
  ASSERT_EQ(before.size(), 2u);
  sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(restored));
  EXPECT_EQ(search_ids(kAlice, "budget"), (Ids{kept}));
  sql("UPDATE notes SET deleted_at = NULL WHERE id = " + std::to_string(restored));
  // The full order is compared, not just membership: after the restore the note must take its
  // former place.
  EXPECT_EQ(search_ids(kAlice, "budget"), before);
  EXPECT_EQ(search_ids(kAlice, "budget", std::nullopt, 1, 1), (Ids{before[1]}));
}

// The count adds the type to the conditions it is given and nothing else. Owner and deletion are
// left to the caller, as the case without conditions shows.
TEST_F(NoteSearchTest, CountByTypeCountsWithinTheCallersConditions) {
  add({.title = "M1", .transcript = "x", .type = NoteType::Meeting});
  add({.title = "M2", .transcript = "x", .type = NoteType::Meeting});
  add({.title = "W", .transcript = "x", .type = NoteType::Workout});
  add({.title = "Gone", .transcript = "x", .type = NoteType::Meeting, .extra_sql = "deleted_at = created_at"});
  add({.owner = kBob, .title = "Bob", .transcript = "x", .type = NoteType::Meeting});

  // The column carries its table name, so a condition has to be written for a query over the table
  // notes.
  const std::vector<Condition> alices_live{notes::owner_scope_filter(kAlice), {"notes.deleted_at IS NULL", {}}};
  const struct {
    NoteType type;
    std::vector<Condition> conditions;
    std::uint64_t expected;
  } cases[] = {
      {NoteType::Meeting, alices_live, 2},
      {NoteType::Workout, alices_live, 1},
      {NoteType::Task, alices_live, 0},
      {NoteType::Meeting, {notes::owner_scope_filter(kBob)}, 1},
      {NoteType::Meeting, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enum_text(c.type)) + " with " + std::to_string(c.conditions.size()) + " conditions");
    auto count = notes_.count_by_type(conn_, c.conditions, c.type);
    ASSERT_TRUE(count) << outcome(count);
    EXPECT_EQ(*count, c.expected);
  }
}

// Both notes match equally well, so the type alone decides which is returned. A type without notes
// gives an empty list.
TEST_F(NoteSearchTest, ATypeNarrowsTheSearch) {
  const auto meeting = add({.title = "Roadmap", .transcript = "roadmap", .type = NoteType::Meeting});
  const auto voice = add({.title = "Roadmap", .transcript = "roadmap"});
  EXPECT_EQ(search_ids(kAlice, "roadmap", NoteType::Meeting), (Ids{meeting}));
  EXPECT_EQ(search_ids(kAlice, "roadmap", NoteType::Voice), (Ids{voice}));
  EXPECT_EQ(search_ids(kAlice, "roadmap", NoteType::Task), Ids{});
}

// A search hit maps stored texts it does not know to a fallback instead of failing: 'done' becomes
// Completed and 'Meeting', with its capital, becomes Voice. The template is stored but is left out
// of the hit.
TEST_F(NoteSearchTest, HitsAreReadLenientlyAndWithoutTheirTemplate) {
  add({.title = "Quarterly planning",
       .transcript = "x",
       .extra_sql = "processing_status = 'done', note_type = 'Meeting', meeting_template = 'standup', "
                    "processing_error = NULL, metadata = NULL, project_id = NULL"});
  auto hits = notes_.search(conn_, kAlice, "quarterly", std::nullopt, 10, 0);
  ASSERT_TRUE(hits) << outcome(hits);
  // Checked before front() is called, which needs a non-empty list.
  ASSERT_EQ(hits->size(), 1u);
  const note::Model& note = hits->front().first;
  EXPECT_EQ(note.processing_status, ProcessingStatus::Completed);
  EXPECT_EQ(note.note_type, NoteType::Voice);
  EXPECT_EQ(note.meeting_template, std::nullopt);
  EXPECT_EQ(note.owner_key, std::string(kAlice));
  EXPECT_EQ(note.metadata, std::nullopt);
  // FTS5 reports matches as negative scores, so a zero or positive value here would mean the score
  // was lost or turned round.
  EXPECT_LT(hits->front().second, 0.0);
}

// Empty, blank, stop-word and punctuation queries leave no term to look for. They must succeed
// with no hits before any statement is prepared, which the dropped index table makes visible.
TEST_F(NoteSearchTest, QueriesWithoutTermsNeverReachTheDatabase) {
  add({.title = "Budget", .transcript = "budget"});
  sql("DROP TABLE notes_fts");  // any statement that touched the index would now fail
  for (std::string_view query : {"", "   ", "the and with", "a de la", "?!..."}) {
    SCOPED_TRACE(query);
    auto hits = notes_.search(conn_, kAlice, query, NoteType::Voice, 10, 0);
    ASSERT_TRUE(hits) << outcome(hits);
    EXPECT_TRUE(hits->empty());
  }
  // The control for the loop above: a query with a real term does reach the missing table and
  // fails, so the empty successes were not due to a search that hides errors.
  auto failed = notes_.search(conn_, kAlice, "budget", std::nullopt, 10, 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), error::ErrorKind::Database);
}

// Each text contains the word budget and terms are alternatives, so the note is found as long as
// the rest is read as plain words. Taken as an operator, NOT plan could not return this note,
// whose transcript is "plan".
TEST_F(NoteSearchTest, UserTextCannotInjectFtsSyntax) {
  const auto note = add({.title = "Budget", .transcript = "plan"});
  for (std::string_view query : {R"(budget" OR *)", "NEAR(budget plan)", "budget AND NOT plan", "title:budget",
                                 "\"\"\"budget\"\"\"", "budget'); DROP TABLE notes; --"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(search_ids(kAlice, query), (Ids{note}));
  }
}

TEST_F(NoteSearchTest, SearchDocumentsAreTheOwnersLiveNotesWithTheirTranscription) {
  // One character repeated past the excerpt size, so that the cut at 2000 shows in the length
  // alone.
  const std::string long_summary(2500, 'e');
  std::string long_transcript;
  for (int i = 0; i < 2100; ++i) long_transcript += "é";  // 2 bytes each: the cut counts characters
  // Creation times matter below: first is 08:00:01, second 08:00:02, and the three notes that must
  // not appear follow at seconds 3, 4 and 5.
  const auto first = add({.title = "First", .transcript = long_transcript,
                          .extra_sql = "summary = '" + long_summary + "', embedding = X'0102', metadata = '{}'"});
  const auto second = add({.title = "Second", .transcript = "short", .type = NoteType::Meeting});
  const auto deleted = add({.title = "Deleted", .transcript = "x", .extra_sql = "deleted_at = created_at"});
  const auto bobs = add({.owner = kBob, .title = "Bob", .transcript = "x"});
  const auto foreign_transcript = add({.title = "Mixed", .transcript = "x"});
  // The note stays Alice's while its transcription becomes Bob's. The document list must leave
  // such a pair out, or Alice would read Bob's text.
  sql("UPDATE transcriptions SET owner_key = 'auth:issuer:bob' WHERE id = (SELECT transcription_id FROM notes "
      "WHERE id = " + std::to_string(foreign_transcript) + ")");

  auto full = notes_.list_search_documents_filtered(conn_, kAlice, {});
  ASSERT_TRUE(full) << outcome(full);
  ASSERT_EQ(full->size(), 2u);
  EXPECT_EQ((*full)[0].id, second);  // newest first
  EXPECT_EQ((*full)[0].note_type, NoteType::Meeting);
  EXPECT_EQ((*full)[1].id, first);
  EXPECT_EQ((*full)[1].summary, long_summary);
  EXPECT_EQ((*full)[1].transcription_text, long_transcript);
  EXPECT_EQ((*full)[1].embedding, (Blob{{1, 2}}));
  EXPECT_EQ((*full)[1].metadata, "{}");

  // Ask's search reads excerpts with their vectors; the other readers need neither the vectors nor more text.
  auto excerpts = notes_.list_search_documents_filtered(conn_, kAlice, {.excerpts_only = true});
  ASSERT_TRUE(excerpts) << outcome(excerpts);
  ASSERT_EQ(excerpts->size(), 2u);
  EXPECT_EQ((*excerpts)[1].summary, std::string(2000, 'e'));
  // The excerpt is 2000 characters. At two bytes each that is 4000 bytes, which is what substr
  // counts; a cut at 2000 bytes would give half the text.
  EXPECT_EQ((*excerpts)[1].transcription_text, long_transcript.substr(0, 4000));
  EXPECT_EQ((*excerpts)[1].embedding, (Blob{{1, 2}}));

  auto light = notes_.list_search_documents_filtered(conn_, kAlice, {.excerpts_only = true, .read_embedding = false});
  ASSERT_TRUE(light) << outcome(light);
  ASSERT_EQ(light->size(), 2u);
  EXPECT_EQ((*light)[1].transcription_text, long_transcript.substr(0, 4000));
  // Not asking for the vector gives no value, the same as a note that has none, so a caller must
  // not take this for a missing embedding.
  EXPECT_EQ((*light)[1].embedding, std::nullopt);

  auto whole_without_vector = notes_.list_search_documents_filtered(conn_, kAlice, {.read_embedding = false});
  ASSERT_TRUE(whole_without_vector) << outcome(whole_without_vector);
  EXPECT_EQ((*whole_without_vector)[1].transcription_text, long_transcript);
  EXPECT_EQ((*whole_without_vector)[1].embedding, std::nullopt);

  struct Case {
    const char* name;
    SearchDocumentFilter filter;
    Ids expect;
  };
  // An absent id list means no restriction, whereas an empty one selects nothing. The last range
  // does contain three notes by time, at seconds 3 to 5, and each is excluded for another reason:
  // deleted, Bob's, or with Bob's transcription.
  const Case kCases[] = {
      {"limit", {.limit = 1}, {second}},
      {"id list drops others' and deleted notes", {.note_ids = Ids{first, deleted, bobs, foreign_transcript}},
       {first}},
      {"empty id list", {.note_ids = Ids{}}, {}},
      {"since is inclusive", {.created_since = at("2026-07-19T08:00:02+00:00")}, {second}},
      {"until is inclusive", {.created_until = at("2026-07-19T08:00:01+00:00")}, {first}},
      {"empty range", {.created_since = at("2026-07-19T08:00:03+00:00"), .created_until = at("2026-07-20T00:00:00Z")},
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto docs = notes_.list_search_documents_filtered(conn_, kAlice, c.filter);
    ASSERT_TRUE(docs) << outcome(docs);
    Ids ids;
    for (const auto& d : *docs) ids.push_back(d.id);
    EXPECT_EQ(ids, c.expect);
  }
}

// Lists live notes of one owner that still need a vector, by descending id so that the last id of
// a page can serve as the cursor for the next.
TEST_F(NoteSearchTest, BackfillListsNotesWithoutEmbeddingNewestIdFirst) {
  const std::string long_transcript(9000, 't');
  const auto plain = add({.title = "A", .transcript = long_transcript});
  // A zero-length blob is not NULL but counts as missing all the same. With an empty transcript,
  // the summary is given as the text.
  const auto empty_blob = add({.title = "B", .transcript = "", .extra_sql = "summary = 'only a summary', "
                                                                            "embedding = X''"});
  // Neither transcript nor summary: the note is still listed, with an empty text.
  const auto nothing = add({.title = "C", .transcript = "", .extra_sql = "summary = NULL"});
  const auto embedded = add({.title = "D", .transcript = "done", .extra_sql = "embedding = X'01'"});
  add({.title = "E", .transcript = "x", .extra_sql = "deleted_at = created_at"});
  add({.owner = kBob, .title = "F", .transcript = "x"});

  auto all = notes_.list_embedding_backfill_documents(conn_, kAlice, std::nullopt, 64, false);
  ASSERT_TRUE(all) << outcome(all);
  // Text is cut to 8000 characters, so the transcript of 9000 comes back shortened. The embedded,
  // the deleted and Bob's note are absent.
  EXPECT_EQ(*all, (std::vector<EmbeddingBackfillRow>{{nothing, "", 0},
                                                     {empty_blob, "only a summary", 0},
                                                     {plain, std::string(8000, 't'), 0}}));

  // The cursor itself is excluded: after empty_blob only plain has a lower id.
  auto page = notes_.list_embedding_backfill_documents(conn_, kAlice, empty_blob, 1, false);
  ASSERT_TRUE(page) << outcome(page);
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ(page->front().id, plain);

  // The final argument true takes in notes that already have a vector, so the newest live note,
  // embedded, now comes first.
  auto everything = notes_.list_embedding_backfill_documents(conn_, kAlice, std::nullopt, 2, true);
  ASSERT_TRUE(everything) << outcome(everything);
  ASSERT_EQ(everything->size(), 2u);
  EXPECT_EQ(everything->front().id, embedded);

  // A value other than the default of 0 shows that the revision is read from the stored row.
  sql("UPDATE notes SET content_revision = 7 WHERE id = " + std::to_string(plain));
  auto one = notes_.get_missing_embedding_document(conn_, kAlice, plain);
  ASSERT_TRUE(one && *one) << outcome(one);
  EXPECT_EQ((*one)->content_revision, 7);
  // A note that already has a vector and an id without a note both give success with no value, not
  // an error.
  for (auto absent : {embedded, std::int64_t{4242}}) {
    auto none = notes_.get_missing_embedding_document(conn_, kAlice, absent);
    ASSERT_TRUE(none) << outcome(none);
    EXPECT_FALSE(none->has_value());
  }
  auto others = notes_.get_missing_embedding_document(conn_, kBob, plain);
  ASSERT_TRUE(others);
  EXPECT_FALSE(others->has_value());
}

// Pins the order in which a bad row is reported. A missing column or a wrong type stops the read
// at once; a NULL in a required column is held back until the whole row has been read.
TEST_F(NoteSearchTest, SearchRowsReportNullsAfterTheRowAndBrokenColumnsAtOnce) {
  // Literals give exact control over each column's type. The created_at text has no zone and must
  // be read as UTC, while updated_at is the integer 0 and must be read as the Unix epoch.
  constexpr const char* kColumns =
      "1 AS id, 2 AS transcription_id, NULL AS summary, NULL AS embedding, 'pending' AS processing_status, "
      "NULL AS processing_error, 'voice' AS note_type, NULL AS metadata, NULL AS project_id, NULL AS owner_key, "
      "0 AS content_revision, '2026-07-19 08:05:03' AS created_at, 0 AS updated_at, NULL AS deleted_at";
  struct Case {
    const char* name;
    std::string more;  // title and score
    const char* expect;
  };
  // With both title and score NULL the title is named, being the first one met. With a NULL title
  // and no score column, the missing column is named instead, because it ends the read before the
  // NULL is reported.
  const Case kCases[] = {
      {"optional NULLs read as absent", "'T' AS title, -1.5 AS score", "ok"},
      {"a NULL title fails", "NULL AS title, -1.5 AS score",
       "Database error: Type Error: A null value was encountered while decoding title"},
      {"a NULL reported after the row is read", "NULL AS title, NULL AS score",
       "Database error: Type Error: A null value was encountered while decoding title"},
      {"a missing column wins over an earlier NULL", "NULL AS title",
       "Database error: Query Error: no column named \"score\" in the result"},
      {"an integer score is refused", "'T' AS title, 1 AS score",
       "Database error: Query Error: column \"score\" holds INTEGER where REAL is expected"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Row row = select_row(conn_, std::string("SELECT ") + kColumns + ", " + c.more);
    auto read = NoteSearchRow::read(row);
    EXPECT_EQ(outcome(read), c.expect);
    if (read) {
      EXPECT_EQ(read->summary, std::nullopt);
      EXPECT_EQ(read->embedding, std::nullopt);
      EXPECT_EQ(read->created_at, at("2026-07-19T08:05:03Z"));
      EXPECT_EQ(read->updated_at, at("1970-01-01T00:00:00Z"));
    }
  }
}

}  // namespace
}  // namespace orlix::db
