/*
 * Checks how local rows become the documents that are sent to other devices, and how rows that are
 * gone become deletions. Most tests write rows through the fixture or a repository, take the row's
 * link, compose a document from both and then read the plaintext back, either as its typed
 * document or through the decoder that receivers use. The link supplies the object id and the
 * revision, the row supplies the content, and the digest is taken over the plaintext. The last
 * tests work on the links themselves: the sweep that records deletions for missing entities, and
 * the lookups between object ids and local ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/projects.h"
#include "orlix/tasks/repository/task_repo.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/workout_document.h"
#include "orlix/core/words.h"
#include "sync/domain/decoding.h"
#include "sync/domain/document_composers.h"
#include "sync/remote_document_fixtures.h"
#include "sync/sync_domain_fixture.h"
#include "orlix/ai/workout_data.h"
#include "orlix/db/transaction.h"
#include "workouts/exercise_list.h"
#include "workouts/note_workout.h"
#include "workouts/workout_sessions.h"

namespace orlix::sync::domain {
namespace {

using sync::testing::kOtherScope;
using sync::testing::kScope;
using sync::testing::kT0;
using sync::testing::kUser;
using Kind = SyncDomainError::Kind;

// `unit` `times` over.
std::string repeated_text(std::string_view unit, std::size_t times) {
  // `times` counts units, not bytes: 120 times "é" is 120 characters but 240 bytes in UTF-8. The
  // limit tests rely on this to tell a limit in characters from one in bytes.
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// An entity a write path made, to be composed and decoded.
struct Written {
  // `what` is the kind as the links spell it and picks the link; `kind` goes into the header for
  // the decoder. Both must name the same kind, or the plaintext is decoded as something else.
  const char* what;
  SyncObjectKind kind;
  std::int64_t id;
};

// What digest("") returns. A deletion has an empty plaintext, so this is the digest expected of
// every deletion here, and the sweep leaves it in the link as well.
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

class DocumentComposition : public sync::testing::SyncDomainTest {
 protected:
  // Each entity composed as a live document that the receivers' decoder takes.
  void expect_each_decodes(const std::vector<Written>& written) {
    // The assertions on composing leave this function at the first failure, because there is
    // nothing to decode then. They do not end the calling test. A decoder refusal is only an
    // expectation, so the remaining entities are still tried.
    for (const Written& w : written) {
      SCOPED_TRACE(std::string(w.what) + " " + std::to_string(w.id));
      auto composed = compose(w.what, w.id);
      ASSERT_TRUE(composed) << composed.error().to_string();
      ASSERT_FALSE(composed->deleted);
      auto decoded = decode_remote_plaintext(sync::testing::header_for(w.kind, composed->object_id),
                                             composed->plaintext);
      EXPECT_TRUE(decoded) << decoded.error().to_string();
    }
  }
  // Takes the link anew on each call. Tests compare the composed object id with a separate
  // sync_id() call, so link() has to give the same object id whenever kind and id are the same.
  DomainResult<ComposedDocument> compose(std::string_view kind, std::int64_t id) {
    return compose_document(conn(), link(kind, id), kScope, kUser);
  }
  std::string sync_id(std::string_view kind, std::int64_t id) { return link(kind, id).object_id; }
};

// The kind is refused even though no transcription 1 was written. For a kind that has documents, a
// missing row is a deletion instead, as task 99 shows in the next test.
TEST_F(DocumentComposition, KindsWithoutADocumentAreRefused) {
  auto composed = compose("transcription", 1);
  ASSERT_FALSE(composed);
  EXPECT_EQ(composed.error().kind(), Kind::UnsupportedKind);
}

// Four ways for a row not to count: project 1 belongs to another user, project 2 to none, exercise
// 3 is a catalogue entry rather than a custom one, and task 99 has no row. All four compose
// successfully, as deletions, and keep the object id of their link.
TEST_F(DocumentComposition, RowsThatAreNotTheAccountsAreDeletions) {
  project(1, kUser + 1);
  project(2, kUser, std::nullopt);
  exercise(3, false, "orlix:sled-push");
  const std::pair<const char*, std::int64_t> rows_elsewhere[] = {{"project", 1}, {"project", 2}, {"exercise", 3},
                                                                 {"task", 99}};
  for (auto [kind, id] : rows_elsewhere) {
    SCOPED_TRACE(std::string(kind) + " " + std::to_string(id));
    auto composed = compose(kind, id);
    ASSERT_TRUE(composed) << composed.error().to_string();
    EXPECT_TRUE(composed->deleted);
    EXPECT_TRUE(composed->plaintext.empty());
    EXPECT_EQ(composed->digest, kEmptyDigest);
    EXPECT_EQ(composed->local_revision, 1);
    EXPECT_EQ(composed->object_id, sync_id(kind, id));
  }
  // The deletion of a catalogue exercise is decided by compose_document. Called directly with the
  // same row, compose_exercise gives an error, so a caller that skips compose_document has to sort
  // out catalogue rows first.
  auto row = rows::exercise(conn(), 3);
  ASSERT_TRUE(row && *row);
  auto direct = compose_exercise(**row, link("exercise", 3));
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().kind(), Kind::InvalidRemoteObject);
}

TEST_F(DocumentComposition, SoftDeletedNoteIsDeletedAtItsOwnUpdateTime) {
  note(1);
  // The two times differ so that the result shows which one was used: deleted at one hour, updated
  // at two, and two comes out.
  exec("UPDATE notes SET deleted_at = ?, updated_at = ? WHERE id = 1",
       {sync::testing::at(kT0 + std::chrono::hours(1)), sync::testing::at(kT0 + std::chrono::hours(2))});
  auto composed = compose("note", 1);
  ASSERT_TRUE(composed) << composed.error().to_string();
  EXPECT_TRUE(composed->deleted);
  EXPECT_TRUE(composed->plaintext.empty());
  EXPECT_EQ(composed->modified_at, kT0 + std::chrono::hours(2));
}

// Deleting keeps the row's own update time; what goes out is when the deletion happened.
TEST_F(DocumentComposition, ADeletionGoesOutAtTheTimeOfTheDeletion) {
  note(1);
  task(2);
  // 400 days after kT0, far from the times the fixture gives its rows. compose() passes no clock,
  // so the expected time can only reach the document through what the deletion stored. With the
  // test above, a note goes out at the later of its update and its deletion.
  time::testing::ManualClock clock(kT0 + std::chrono::hours(24 * 400));
  const struct {
    std::string_view kind;
    std::int64_t id;
    std::function<bool()> remove;
  } kCases[] = {
      {"note", 1, [&] { return db::NoteRepository(clock).soft_delete(conn(), kScope, 1).has_value(); }},
      {"task", 2, [&] { return tasks::TaskRepository(clock).delete_scoped(conn(), kScope, kUser, 2).has_value(); }},
  };
  // Removal comes before composing in each round, and the clock stands still, so clock.now() at
  // the check is still the moment of the deletion.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(c.remove());
    auto composed = compose(c.kind, c.id);
    ASSERT_TRUE(composed) << composed.error().to_string();
    EXPECT_TRUE(composed->deleted);
    EXPECT_EQ(composed->modified_at, clock.now());
  }
}

// What a note lists of its transcriptions and recordings, by the rows that name them.
TEST_F(DocumentComposition, NoteMediaFollowTheirRows) {
  note(1);                                        // primary transcription 201 with recording 101, named by no row
  recording(102);
  transcription(202, 102);
  note_recording(1, 102, 202);
  recording(103);
  note_recording(1, 103, 202, kT0 + std::chrono::seconds(1));  // names 202 again: skipped with its recording
  recording(104, sync::testing::kOtherScope);
  transcription(204, 104);
  note_recording(1, 104, 204, kT0 + std::chrono::seconds(2));  // a recording of another owner
  recording(105, kScope, "01954b10-aaaa-7bbb-8ccc-ddddeeeeffff",
            R"({"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff","formatVersion":1,"keyEpoch":2,"plaintextSize":10,)"
            R"("encryptedSize":104,"chunkSize":65536,"chunkCount":1,"plaintextSha256":"p","ciphertextSha256":"c"})");
  transcription(205, 105);
  note_recording(1, 105, 205, kT0 + std::chrono::seconds(3));
  recording(106, kScope, "a-6", std::nullopt, true);
  transcription(206, 106);
  note_recording(1, 106, 206, kT0 + std::chrono::seconds(4));

  // Transcriptions and recordings are selected separately. Recording 104 has another owner and is
  // left out, yet its transcription 204 stays in the note. Recording 103 goes because its row
  // repeats transcription 202, which recording 102 already holds. That leaves five transcriptions
  // and four recordings.
  auto composed = compose("note", 1);
  ASSERT_TRUE(composed) << composed.error().to_string();
  auto document = json::from_text<NoteDocument>(composed->plaintext);
  ASSERT_TRUE(document) << composed->plaintext;
  std::vector<std::string> transcriptions;
  for (const auto& t : document->transcriptions) transcriptions.push_back(t.sync_id);
  std::vector<std::string> expected_transcriptions{sync_id("transcription", 201), sync_id("transcription", 202),
                                                   sync_id("transcription", 204), sync_id("transcription", 205),
                                                   sync_id("transcription", 206)};
  // The document lists transcriptions by sync id, not by local id or by the time of their rows.
  // The expected ids are sorted the same way, and the document's own order is compared as it
  // stands.
  std::sort(expected_transcriptions.begin(), expected_transcriptions.end());
  EXPECT_EQ(transcriptions, expected_transcriptions);
  std::map<std::string, std::pair<std::string, std::string>> recordings;  // sync id -> transcription, state
  for (const auto& r : document->recordings) {
    recordings[r.sync_id] = {r.transcription_sync_id, std::string(json::enum_name(r.asset_state))};
  }
  // Recording 105 has a manifest and is remote_encrypted; 106, made with the deleted flag, is
  // deleted; 101 and 102 have neither and are unavailable. 101 appears although no note_recording
  // row names it, because it hangs on the note's primary transcription.
  EXPECT_EQ(recordings, (std::map<std::string, std::pair<std::string, std::string>>{
                            {sync_id("recording", 101), {sync_id("transcription", 201), "unavailable"}},
                            {sync_id("recording", 102), {sync_id("transcription", 202), "unavailable"}},
                            {sync_id("recording", 105), {sync_id("transcription", 205), "remote_encrypted"}},
                            {sync_id("recording", 106), {sync_id("transcription", 206), "deleted"}},
                        }));
  EXPECT_EQ(document->primary_transcription_sync_id, sync_id("transcription", 201));
  // Searching the raw text is deliberate: a manifest embedded as a string would have escaped
  // quotes, and one written again with sorted or reordered keys could differ from the stored one.
  // Parsing the document first would hide both.
  EXPECT_NE(composed->plaintext.find(R"("assetManifest":{"assetId":"01954b10-aaaa-7bbb-8ccc-ddddeeeeffff",)"
                                     R"("formatVersion":1,)"),
            std::string::npos)
      << "the stored manifest is embedded as an object in its key order";

  // Composing unchanged rows again must give the same bytes. If the order of any list varied from
  // run to run, the digest would change although the note had not.
  auto again = compose("note", 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->plaintext, composed->plaintext);
  EXPECT_EQ(again->digest, composed->digest);
}

TEST_F(DocumentComposition, UnreadableStoredManifestIsAJsonFailure) {
  // The recording and its transcription are written first so that the note can name 201 as its
  // primary one. The manifest is parsed while composing, and a broken one fails the whole note
  // instead of dropping the recording.
  recording(101, kScope, "a-1", "{not a manifest");
  transcription(201, 101);
  note(1, kScope, 201);
  auto composed = compose("note", 1);
  ASSERT_FALSE(composed);
  EXPECT_EQ(composed.error().kind(), Kind::Json);
}

TEST_F(DocumentComposition, SetsInBlockOrderAndAMissingExerciseFails) {
  exercise(1, false, "orlix:back-squat", "Back squat");
  exercise(2, true);
  workout(1);
  set(11, 1, 1, 2);
  set(12, 1, 2, std::nullopt);
  set(13, 1, 1, 1);
  // The last argument of set() is the place within the block. Set 13 has 1, set 11 has 2 and set
  // 12 has none, so the order is 13, 11, 12. Ordering by id would give 11, 12, 13.
  auto composed = compose("workout", 1);
  ASSERT_TRUE(composed) << composed.error().to_string();
  auto document = json::from_text<WorkoutDocument>(composed->plaintext);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->sets.size(), 3u);
  EXPECT_EQ(document->sets[0].sync_id, sync_id("fitness_set", 13));
  EXPECT_EQ(document->sets[1].sync_id, sync_id("fitness_set", 11));
  EXPECT_EQ(document->sets[2].sync_id, sync_id("fitness_set", 12));
  // A catalogue exercise is named by its catalogue id, which is the same on every device. A custom
  // one is named by the sync id of its own link, since its local id means nothing elsewhere.
  EXPECT_EQ(document->sets[0].exercise.catalog_id, "orlix:back-squat");
  EXPECT_EQ(document->sets[2].exercise.custom_sync_id, sync_id("exercise", 2));
  EXPECT_EQ(composed->modified_at, kT0);

  // Set 12 still names exercise 2. The workout then fails as a whole; it is not composed with the
  // set left out.
  exec("DELETE FROM exercises WHERE id = 2");
  auto broken = compose("workout", 1);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), Kind::InvalidRemoteObject);
}

TEST_F(DocumentComposition, ExerciseComposedTwiceKeepsItsDigestButNotItsTime) {
  exercise(2, true);
  time::testing::ManualClock clock(kT0);
  // Uses its own clock instead of compose(), because the time of an exercise document comes from
  // the clock passed in. The plaintext holds no time, so five seconds later the digest is equal
  // and only modified_at has moved.
  auto first = compose_document(conn(), link("exercise", 2), kScope, kUser, clock);
  clock.advance(std::chrono::seconds(5));
  auto second = compose_document(conn(), link("exercise", 2), kScope, kUser, clock);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->digest, second->digest);
  EXPECT_EQ(second->modified_at, kT0 + std::chrono::seconds(5));
  EXPECT_EQ(first->plaintext, R"({"catalogId":null,"customSyncId":")" + sync_id("exercise", 2) +
                                  R"(","name":"Sled push","category":"legs","equipment":null,"isCustom":true})");
}

TEST(SyncDomainHelpers, DigestAndTombstone) {
  EXPECT_EQ(digest(""), kEmptyDigest);
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The neighbouring values differ on purpose: revision 7 must come out and not 3, the later time
  // and not kT0, and the digest of the empty plaintext and not the link's stored "ab".
  db::sync_entity_link::Model link{1, std::string(kScope), "task", 5, "01954a3c-0000-7000-8000-000000000001", 7, 3,
                                   "ab", kT0, kT0 + std::chrono::minutes(1)};
  const ComposedDocument t = tombstone(link, SyncObjectKind::Task);
  EXPECT_EQ(t.object_id, link.object_id);
  EXPECT_EQ(t.local_revision, 7);
  EXPECT_TRUE(t.deleted);
  EXPECT_TRUE(t.plaintext.empty());
  EXPECT_EQ(t.digest, kEmptyDigest);
  EXPECT_EQ(t.modified_at, kT0 + std::chrono::minutes(1));
  EXPECT_EQ(t.kind, SyncObjectKind::Task);
}

// Every value a write path takes at its limits makes a document that every receiving device decodes: the
// longest and the shortest project names and task titles the repositories accept, a meeting's longest title
// and an empty one, and titles the AI writes past the limit, which are cut to it on a character boundary.
TEST_F(DocumentComposition, TheLargestAndEmptiestValuesEachWritePathTakesDecodeOnEveryDevice) {
  time::testing::ManualClock clock(kT0);
  // The limit counts characters, and "é" takes two bytes, so a check on bytes would refuse this
  // name at half the limit. One more "é" must be refused below, which pins the limit from both
  // sides.
  const std::string longest_name = repeated_text("é", db::projects::kMaxProjectNameChars);
  std::vector<Written> written;
  const db::ProjectRepository projects(clock);
  for (const std::string& name : {longest_name, std::string("x")}) {
    auto made = projects.create(conn(), kUser, kScope, {.name = name});
    ASSERT_TRUE(made) << made.error().to_string();
    written.push_back({"project", SyncObjectKind::Project, made->id});
  }
  EXPECT_FALSE(projects.create(conn(), kUser, kScope, {.name = longest_name + "é"}));

  const tasks::TaskRepository task_rows(clock);
  for (const std::string& title : {repeated_text("é", tasks::kMaxTaskTitleChars), std::string("x")}) {
    auto made = task_rows.create_with_owner(conn(), {.title = title}, kScope, kUser);
    ASSERT_TRUE(made) << made.error().to_string();
    written.push_back({"task", SyncObjectKind::Task, made->id});
  }

  const db::NoteRepository notes(clock);
  const std::string longest_title = repeated_text("é", db::notes::kMaxNoteTitleChars);
  note(1);
  ASSERT_TRUE(notes.save_meeting(conn(), kScope, 1, longest_title, "Summary", "{}"));
  note(2);
  // Unlike a project name or a task title, whose shortest value here is "x", a note title may be
  // empty, and the receivers have to take that too.
  ASSERT_TRUE(notes.update_title_summary(conn(), kScope, 2, "", ""));
  note(3);  // an AI title one character past the limit, and one of a mebibyte
  ASSERT_TRUE(notes.update_title_summary(conn(), kScope, 3, longest_title + "日", std::nullopt));
  note(4);
  // 1,048,576 characters of three bytes each, 3 MiB of UTF-8. A cut at a byte count that is no
  // multiple of three would split a character.
  ASSERT_TRUE(notes.apply_ai_result_on(conn(), kScope, 4, {.title = repeated_text("日", 1 << 20)}));
  for (std::int64_t id : {1, 2, 3, 4}) written.push_back({"note", SyncObjectKind::Note, id});

  expect_each_decodes(written);
  // Decoding alone would also pass for a title cut too short. These two checks show that the cut
  // keeps exactly the limit: note 3 loses only the added "日", and note 4 keeps the full number of
  // characters.
  EXPECT_EQ(scalar("SELECT title AS v FROM notes WHERE id = 3"), longest_title);
  EXPECT_EQ(text::count_code_points(scalar("SELECT title AS v FROM notes WHERE id = 4")), db::notes::kMaxNoteTitleChars);
}

// The same for workouts, their sets and their exercises: what the user writes through the commands is kept
// inside what every device takes or refused, and what the model, the heuristics or the parser write is cut.
TEST_F(DocumentComposition, TheLargestAndEmptiestWorkoutsEachWritePathTakesDecodeOnEveryDevice) {
  time::testing::ManualClock clock(kT0);
  const workouts::FitnessCaller caller{kUser, std::string(kScope)};
  const std::string huge = repeated_text("日", 20'000);
  std::vector<Written> written;

  // A name of 120 characters is kept and one of 121 is refused, as is a blank one. The oversized
  // equipment does not make the call fail; that it was brought within the limit shows when the
  // exercise decodes at the end.
  for (const std::string& name : {repeated_text("é", 120), std::string("x")}) {
    auto made = workouts::create_caller_exercise(conn(), caller, {.name = name, .equipment = huge}, clock);
    ASSERT_TRUE(made) << made.error().text();
  }
  EXPECT_FALSE(workouts::create_caller_exercise(conn(), caller, {.name = repeated_text("é", 121)}, clock));
  EXPECT_FALSE(workouts::create_caller_exercise(conn(), caller, {.name = "   "}, clock));

  auto started = workouts::start_workout_session(conn(), caller, {.name = huge}, clock);
  ASSERT_TRUE(started) << started.error().text();
  written.push_back({"workout", SyncObjectKind::Workout, started->id});
  ASSERT_TRUE(workouts::end_workout_session(conn(), caller, started->id, clock));

  // A workout as the model or the heuristics could write it: every text far past its limit.
  ai::WorkoutData largest;
  // The numbers lie outside the edges that `fullest` uses below: a height of 21 against 20,
  // 2,000,000 calories against 1,000,000, a negative distance, a duration of zero. Saving must
  // still succeed, and no such value may reach the document, or the decoder would refuse the
  // workout.
  largest.exercises.push_back({.name = "  " + huge, .sets = 2, .reps = 4'000'000'000U, .weight_kg = 1e30F,
                               .duration_seconds = 0, .distance_meters = -1.0F, .height_meters = 21.0F,
                               .calories = 2'000'000, .notes = huge});
  largest.blocks.push_back({.label = huge, .rounds = 2, .items = {{.exercise = repeated_text("ü", 121), .notes = huge}}});
  ai::WorkoutData emptiest;
  emptiest.exercises.push_back({.name = "y"});
  ai::WorkoutData fullest;  // every measure at the edge of what every device takes
  fullest.exercises.push_back({.name = "z", .reps = 10000, .weight_kg = 2000.0F, .duration_seconds = 604800,
                               .distance_meters = 0.01F, .height_meters = 20.0F, .calories = 1000000});
  // The workouts are held by reference, so the three locals above have to outlive the loop.
  const struct {
    const ai::WorkoutData& workout;
    std::optional<std::string> session_name;
  } kSaved[] = {{largest, huge}, {emptiest, std::nullopt}, {fullest, std::string("x")}};
  std::int64_t note_id = 1;
  for (const auto& c : kSaved) {
    note(note_id);
    // Each workout gets a transaction of its own, opened and committed here and not by
    // persist_note_workout. The commit comes before the next round opens another one.
    auto tx = db::Transaction::begin(conn());
    ASSERT_TRUE(tx);
    auto saved = workouts::persist_note_workout(conn(), kScope, c.workout, kUser, note_id, c.session_name, true, clock);
    ASSERT_TRUE(saved) << saved.error().text();
    ASSERT_TRUE(tx->commit());
    written.push_back({"workout", SyncObjectKind::Workout, saved->session.id});
    ++note_id;
  }
  // The loop above keeps only the workouts' ids, so the exercises made along the way are read from
  // the table as one comma-separated text.
  const std::string custom = scalar("SELECT GROUP_CONCAT(id) AS v FROM exercises WHERE is_custom = 1");
  for (std::size_t from = 0; from < custom.size();) {
    // After the last id find() gives npos, and min() turns that into the end of the text. For
    // "7,12" the pieces are 0 to 1 and 2 to 4; then `from` is 5, past the size of 4, and the loop
    // ends. An empty text gives no pieces, which the count below would catch.
    const std::size_t to = std::min(custom.find(',', from), custom.size());
    written.push_back({"exercise", SyncObjectKind::Exercise, std::stoll(custom.substr(from, to - from))});
    from = to + 1;
  }
  // The workouts are the started session and the three saved ones. The model's exercises are the
  // oversized name, the one of 121 "ü", "y" and "z". A missing exercise would otherwise go
  // unnoticed, since only what is listed gets decoded.
  EXPECT_EQ(written.size(), 10u) << "four workouts; two exercises made by the user, four by the model";

  expect_each_decodes(written);
  // Only the `fullest` set can match, and it shows that edge values are neither dropped nor
  // lowered. The distance is not compared: 0.01F widened to a double is not equal to 0.01, while
  // 2000 and 20 are exact.
  EXPECT_EQ(scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM workout_sets WHERE reps = 10000 AND weight_kg = 2000 "
                   "AND duration_seconds = 604800 AND height_meters = 20 AND calories = 1000000"),
            "1")
      << "a measure at the edge is kept";
}

// The sweep reads the links a page at a time: every missing entity of the kind gets its deletion, however many
// there are and wherever the pages end, and links of other kinds between them are left alone.
TEST_F(DocumentComposition, SweepReachesEveryLinkOfTheKindAcrossPages) {
  std::unordered_set<std::int64_t> existing;
  for (std::int64_t id = 1; id <= 1'201; ++id) {
    link("project", id);
    if (id % 3 == 0) link("task", id);
    // These links, 13 from id 1 to 1201, all have odd ids, which are missing from `existing`. A
    // sweep that ignored the scope would therefore take them too and miss the expected count.
    if (id % 100 == 1) {
      ASSERT_TRUE(db::LocalSyncRepository().ensure_entity_link(conn(), kOtherScope, "project", id));
    }
    if (id % 2 == 0) existing.insert(id);
  }
  auto swept = tombstone_missing_entities(conn(), kScope, "project", existing, time::system_clock());
  ASSERT_TRUE(swept) << swept.error().to_string();
  // The odd ids from 1 to 1201 are the missing ones: 601, against 600 even ones that exist.
  EXPECT_EQ(*swept, 601u);
  const auto count = [&](std::string_view where, std::vector<db::SqlValue> params) {
    return scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM " + std::string(where), params);
  };
  const db::SqlValue scope{std::string(kScope)};
  EXPECT_EQ(count("sync_outbox WHERE account_scope = ? AND kind = 'project'", {scope}), "601");
  // Each deletion must also be recorded in its link, not just queued in the outbox.
  EXPECT_EQ(count("sync_entity_links WHERE account_scope = ? AND kind = 'project' AND local_id % 2 = 1 "
                  "AND last_plaintext_sha256 = ?",
                  {scope, db::SqlValue(std::string(kEmptyDigest))}),
            "601");
  EXPECT_EQ(count("sync_outbox WHERE kind <> 'project' OR account_scope <> ?", {scope}), "0");
}

TEST_F(DocumentComposition, SweepAndLookupsOfLinks) {
  link("project", 1);
  link("project", 2);
  // Project 2 is missing and gets its deletion once. The second sweep finds it already recorded
  // and returns 0, so sweeping repeatedly does not queue the same deletion again.
  auto first = tombstone_missing_entities(conn(), kScope, "project", {1}, time::system_clock());
  auto second = tombstone_missing_entities(conn(), kScope, "project", {1}, time::system_clock());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, 1u);
  EXPECT_EQ(*second, 0u);

  const std::string object = sync_id("note", 4);
  auto found = local_id_for_object(conn(), kScope, object, "note");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, 4);
  // The same mismatch is treated in two ways: local_id_for_object succeeds with no id when the
  // object is of another kind, while find_link_for_object reports an invalid remote object.
  // Callers of the first must check the inner optional as well as the result.
  EXPECT_FALSE(*local_id_for_object(conn(), kScope, object, "project"));
  EXPECT_FALSE(*local_id_for_object(conn(), kScope, std::nullopt, "note"));
  auto wrong_kind = find_link_for_object(conn(), kScope, object, "task");
  ASSERT_FALSE(wrong_kind);
  EXPECT_EQ(wrong_kind.error().kind(), Kind::InvalidRemoteObject);
  // A link that is required but absent is reported as a database error, and its text says what was
  // looked for.
  auto missing = require_entity_link(conn(), kScope, "note", 77);
  ASSERT_FALSE(missing);
  ASSERT_NE(missing.error().database_error(), nullptr);
  EXPECT_NE(missing.error().to_string().find("sync entity link"), std::string::npos);

  // Task 9 has no link yet, so this call creates it. Both revisions start at the given 4, with no
  // local revision ahead of the synced one.
  ASSERT_TRUE(record_synced_link(conn(), std::nullopt, kScope, "task", 9, "01954a3c-0000-7000-8000-0000000000aa", 4,
                                 std::string(kEmptyDigest)));
  auto synced = db::LocalSyncRepository().find_link_by_local_id(conn(), kScope, "task", 9);
  ASSERT_TRUE(synced && *synced);
  EXPECT_EQ((*synced)->local_revision, 4);
  EXPECT_EQ((*synced)->last_synced_revision, 4);
}

}  // namespace
}  // namespace orlix::sync::domain
