// The note and recording commands end to end: orlix-cli sessions, signed out, on a temporary HOME whose
// database is seeded with notes, transcriptions, recordings (their WAV files in the recordings folder), tags
// and tasks; the random-weight speech model stands in for the downloaded base model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "orlix/core/utf8.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/connection.h"
#include "orlix/json/convert.h"
#include "support/seeded_notes.h"
#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;

// Runs the note, search, recording and transcription commands in real child processes and compares
// their replies with a seeded home. Setup starts the program once so that the database exists,
// then adds WAV files and rows directly. A test hands its request lines to a helper, which feeds
// them to one session as its whole input, sets event lines apart and expects one answer per
// request, so replies are matched with requests by position. Standard error and events stay in the
// fixture for later checks, and files or rows are inspected once the session has ended.
class NotesSession : public ::testing::Test {
 protected:
  // The order matters: the first run, with no commands, creates the tables that the seed script
  // inserts into. A fatal assertion here makes GoogleTest skip the test body, so no test runs on a
  // half-seeded home.
  void SetUp() override {
    ASSERT_EQ(run_session("").exit_code, 0);  // creates and migrates the database
    write_seeded_recordings(audio());
    auto conn = db::Connection::open(database().string());
    ASSERT_TRUE(conn.has_value());
    auto seeded = conn->execute_script(seeded_notes_sql(audio()));
    ASSERT_TRUE(seeded) << seeded.error().to_string();
  }

  // std::map::insert leaves an existing key alone, so a caller that passes its own SPDLOG_LEVEL
  // keeps it. The "warn" default lets warnings reach standard error, where two tests look for them
  // in err_.
  ProcessResult run_session(const std::string& input, std::map<std::string, std::optional<std::string>> env = {}) {
    env.insert({"SPDLOG_LEVEL", "warn"});
    return run_cli_session(home_.path(), input, std::move(env));
  }

  // One answer per command line (events are left out), each {"ok":...} or {"err":...}; `env` on top of the
  // session's own.
  std::vector<json::Value> answers(const std::vector<std::string>& commands,
                                   std::map<std::string, std::optional<std::string>> env = {}) {
    // A line that does not parse is recorded as a failure and still takes its place as a null
    // value, so later answers keep the index of their request.
    std::vector<json::Value> out;
    for (const auto& line : answer_lines(commands, std::move(env))) {
      auto value = json::parse_value(line);
      EXPECT_TRUE(value) << line;
      out.push_back(value ? *value : json::Value());
    }
    return out;
  }

  // The same answers as the text of their lines.
  std::vector<std::string> answer_lines(const std::vector<std::string>& commands,
                                        std::map<std::string, std::optional<std::string>> env = {}) {
    // The whole input is put together before the process starts, so no request can depend on an
    // earlier answer. A test that needs a value from a reply has to start another session.
    std::string input;
    for (const auto& c : commands) input += c + "\n";
    const auto r = run_session(input, std::move(env));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Overwritten by each call, whereas events_ grows over the calls of a test.
    err_ = r.err;
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // Events are told from answers by the first characters of the line, so this relies on
      // "event" being the first key written.
      if (line.starts_with(R"({"event")")) events_.push_back(line);
      else out.push_back(line);
    }
    // A wrong number of answers fails here without stopping the test. The resize then pads with
    // empty lines, so that indexing up to the number of requests stays within the vector.
    EXPECT_EQ(out.size(), commands.size()) << r.out << r.err;
    out.resize(commands.size());
    return out;
  }

  // A table name cannot be a bound parameter, so it is pasted into the statement; the callers here
  // pass fixed names. A failed query or a missing row gives "?" in place of a number.
  std::string count(const std::string& table) {
    auto conn = db::Connection::open(database().string());
    auto row = db::query_first_row(*conn, "SELECT COUNT(*) FROM " + table, {});
    return row && *row ? std::to_string((**row).values().at(0).as_integer()) : "?";
  }

  // The session's data folder under the temporary HOME. The database and the audio folder are
  // derived from it, so the seeding and the checks on disk look at the same place.
  fs::path app_data() const { return home_.path() / ".local/share/com.orlix.desktop"; }
  fs::path database() const { return app_data() / "orlix.db"; }
  fs::path audio() const { return app_data() / "orlix/audio"; }

  // GoogleTest builds a new fixture object for each test, so every test gets its own home and
  // freshly seeded rows; a purge or deletion in one cannot show up in another.
  TempDir home_;
  std::string err_;
  std::vector<std::string> events_;
};

// Keeps the order of the reply, so comparing the result checks the sorting of a list as well as
// its members.
std::vector<std::int64_t> ids_of(const json::Value& notes) {
  std::vector<std::int64_t> ids;
  for (const auto& note : notes) ids.push_back(note["id"].get<std::int64_t>());
  return ids;
}

TEST_F(NotesSession, NoteListsPagesFiltersAndFullTextPath) {
  const auto a = answers({
      cli_request("get_notes", "{}"),
      cli_request("get_notes", R"({"page":1,"limit":2})"),
      cli_request("get_notes", R"({"page":2,"limit":20})"),
      cli_request("get_notes", R"({"page":18446744073709551615,"limit":20})"),
      cli_request("get_notes", R"({"limit":0})"),
      cli_request("get_notes", R"({"noteType":"all"})"),
      cli_request("get_notes", R"({"noteType":" meeting "})"),
      cli_request("get_notes", R"({"noteType":"Meeting"})"),
      cli_request("get_notes", R"({"query":"   "})"),
      cli_request("get_notes", R"({"query":" budget ","noteType":"task"})"),
      cli_request("get_notes", R"({"query":"budget"})"),
      cli_request("get_notes", R"({"page":-1})"),
  });
  using Ids = std::vector<std::int64_t>;
  // Newest first: these notes were created on 5, 4, 3 and 2 March. Ids 4 and 5 do not appear in
  // the listing.
  EXPECT_EQ(ids_of(a[0]["ok"]), (Ids{1, 2, 3, 6}));
  // Pages count from 0. With a limit of 2, page 1 skips notes 1 and 2 of the four and returns 3
  // and 6.
  EXPECT_EQ(ids_of(a[1]["ok"]), (Ids{3, 6}));
  EXPECT_EQ(ids_of(a[2]["ok"]), Ids{});
  // The page sent is 2^64 - 1, above the largest signed 64-bit value, and multiplying it by the
  // limit of 20 would overflow 64 bits as well. The expected reply is an empty list, not an error.
  EXPECT_EQ(ids_of(a[3]["ok"]), Ids{}) << "a page past the signed range is past the end, not the first page";
  // A limit of 0 means no notes; it is not read as "no limit".
  EXPECT_EQ(ids_of(a[4]["ok"]), Ids{});
  EXPECT_EQ(ids_of(a[5]["ok"]), (Ids{1, 2, 3, 6}));
  // The type filter is trimmed before it is compared, but it is case-sensitive: " meeting "
  // matches, while "Meeting" below is an error and not an empty list.
  EXPECT_EQ(ids_of(a[6]["ok"]), Ids{1});
  EXPECT_EQ(a[7], json::Value::parse(R"({"err":"Invalid note type filter: Meeting"})"));
  // A query of blanks counts as no query and gives the plain listing in date order.
  EXPECT_EQ(ids_of(a[8]["ok"]), (Ids{1, 2, 3, 6}));
  // Query and type filter work together: notes 1, 2 and 3 match "budget", and of these only note 3
  // is a task.
  EXPECT_EQ(ids_of(a[9]["ok"]), Ids{3});
  auto found = ids_of(a[10]["ok"]);
  // Search hits come in order of match, not of date. This test cares about which notes are found,
  // so it sorts them; the exact order is checked by NoteListRepliesKeepTheirExactText.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Ids{1, 2, 3})) << "neither the deleted nor the other account's note";
  // A negative page is refused, unlike a huge one, which is accepted and gives an empty list.
  EXPECT_TRUE(a[11].contains("err")) << a[11];

  const auto& first = a[0]["ok"][0];
  EXPECT_EQ(first["title"], "Budget review");
  EXPECT_EQ(first["tags"], json::Value::parse(R"(["finance","q1"])"));
  EXPECT_EQ(first["actionItemCount"], 3);
  EXPECT_EQ(first["recordingCount"], 2);
  EXPECT_EQ(first["noteType"], "meeting");
  EXPECT_EQ(first["createdAt"], "2025-03-05T10:00:00+00:00");
  EXPECT_EQ(a[0]["ok"][1]["recordingCount"], 1) << "a note without links counts its one recording";
}

// A damaged page leaves raw bytes in a stored text: that one text shows U+FFFD, and the line stays valid UTF-8 and
// valid JSON with every note.
TEST_F(NotesSession, ASummaryThatIsNotUtf8KeepsTheListingWhole) {
  auto conn = db::Connection::open(database().string());
  ASSERT_TRUE(conn.has_value());
  // In SQLite, casting a BLOB to TEXT keeps the bytes without checking them, which is how invalid
  // UTF-8 gets into the column. 0x92 and 0x9E are both continuation bytes with no lead byte, so
  // each becomes its own U+FFFD and the summary is expected to show two.
  ASSERT_TRUE(conn->execute_script("UPDATE notes SET summary = 'Q1 ' || CAST(X'929E' AS TEXT) || ' plan' WHERE id = 2;"));
  // The raw line is needed here, since its encoding has to be checked before a JSON parser sees
  // it.
  const auto lines = answer_lines({cli_request("get_notes", "{}")});
  ASSERT_TRUE(text::utf8::is_valid(lines[0]));
  const auto reply = json::parse_value(lines[0]);
  ASSERT_TRUE(reply) << lines[0];
  EXPECT_EQ(ids_of((*reply)["ok"]), (std::vector<std::int64_t>{1, 2, 3, 6}));
  // The loop checks note 2 and passes over the rest. The id list above has already required note 2
  // to be there, so its summary check cannot be skipped unnoticed.
  for (const auto& note : (*reply)["ok"]) {
    if (note["id"] == 2) { EXPECT_EQ(note["summary"], "Q1 \uFFFD\uFFFD plan"); }
  }
}

// The note list's replies to the letter, for notes with and without tags, tasks (one of them deleted) and
// recording links: through the list, through the full-text path (whose hits come best match first) and as
// quick-search results.
TEST_F(NotesSession, NoteListRepliesKeepTheirExactText) {
  const std::string audio_dir = audio().string();
  // The audio folder lies in a temporary home and differs from run to run, so the expected texts
  // carry the marker "<audio>", 7 characters long, which is replaced here until none is left.
  const auto note = [&](const std::string& text) {
    std::string out = text;
    for (std::size_t at; (at = out.find("<audio>")) != std::string::npos;) out.replace(at, 7, audio_dir);
    return out;
  };
  // Expected replies are kept as text because comparing parsed values would not notice a change in
  // key order, spacing or number format.
  const std::string budget_review = note(
      R"({"id":1,"title":"Budget review","summary":"Quarterly budget summary",)"
      R"("transcriptionText":"Budget review of the quarterly plan. Next steps agreed.","tags":["finance","q1"],)"
      R"("createdAt":"2025-03-05T10:00:00+00:00","durationMs":3000,"provider":"local","audioPath":"<audio>/one.wav",)"
      R"("actionItemCount":3,"recordingCount":2,"noteType":"meeting","metadata":null,"projectId":null,)"
      R"("processingStatus":"completed","processingError":null})");
  // The transcript is pasted between the quotes as it is, so it must hold no character that JSON
  // would escape. The blank summary is returned unchanged here, although the search snippet passes
  // over it.
  const std::string long_notes =
      R"({"id":2,"title":"Long budget notes","summary":"  ","transcriptionText":")" + long_transcript() +
      R"(","tags":[],"createdAt":"2025-03-04T10:00:00+00:00","durationMs":5000,"provider":"local","audioPath":"",)"
      R"("actionItemCount":0,"recordingCount":1,"noteType":"voice","metadata":null,"projectId":null,)"
      R"("processingStatus":"completed","processingError":null})";
  const std::string exact = note(
      R"({"id":3,"title":"Exact budget","summary":null,"transcriptionText":")" + exact_transcript() +
      R"(","tags":[],"createdAt":"2025-03-03T10:00:00+00:00","durationMs":2000,"provider":"local",)"
      R"("audioPath":"<audio>/three.wav","actionItemCount":0,"recordingCount":1,"noteType":"task","metadata":null,)"
      R"("projectId":null,"processingStatus":"completed","processingError":null})");
  // The list returns the stored duration of -5 as it stands; it is get_note_segments that reads it
  // as 0.
  const std::string negative = note(
      R"({"id":6,"title":"Negative","summary":null,"transcriptionText":"First sentence. Second one!","tags":[],)"
      R"("createdAt":"2025-03-02T10:00:00+00:00","durationMs":-5,"provider":"local","audioPath":"<audio>/negative.wav",)"
      R"("actionItemCount":0,"recordingCount":1,"noteType":"voice","metadata":null,"projectId":null,)"
      R"("processingStatus":"completed","processingError":null})");
  const auto a = answer_lines({
      cli_request("get_notes", "{}"),
      cli_request("get_notes", R"({"query":"budget"})"),
      cli_request("get_notes", R"({"query":"budget","page":1,"limit":2})"),
      cli_request("search_notes", R"({"query":"budget"})"),
  });
  EXPECT_EQ(a[0], R"({"ok":[)" + budget_review + "," + long_notes + "," + exact + "," + negative + "]}");
  // Ranked by match, the same notes come in the order 3, 2, 1, the reverse of their dates.
  EXPECT_EQ(a[1], R"({"ok":[)" + exact + "," + long_notes + "," + budget_review + "]}");
  // Paging applies to the ranked hits: page 1 with a limit of 2 skips notes 3 and 2 and leaves
  // note 1.
  EXPECT_EQ(a[2], R"({"ok":[)" + budget_review + "]}");
  // Three sources of a snippet: note 3 has no summary and shows its transcript whole, note 2 has a
  // blank summary and shows its transcript cut at 220, and note 1 shows its summary. The expected
  // similarity values rise slightly down the list, so the rank is read from the position in the
  // array and not from that number.
  EXPECT_EQ(a[3], R"({"ok":[{"id":3,"title":"Exact budget","snippet":")" + exact_transcript() +
                      R"(","similarity":0.99999845,"createdAt":"2025-03-03T10:00:00+00:00"},)"
                      R"({"id":2,"title":"Long budget notes","snippet":")" + long_transcript().substr(0, 220) +
                      "\u2026" R"(","similarity":0.99999857,"createdAt":"2025-03-04T10:00:00+00:00"},)"
                      R"({"id":1,"title":"Budget review","snippet":"Quarterly budget summary","similarity":0.9999987,)"
                      R"("createdAt":"2025-03-05T10:00:00+00:00"}]})");
}

TEST_F(NotesSession, SearchSnippetsAndNoteDetail) {
  const auto a = answers({
      cli_request("search_notes", R"({"query":"budget"})"),
      cli_request("search_notes", R"({"query":"a"})"),
      cli_request("get_note", R"({"id":1})"),
      cli_request("get_note", R"({"id":99})"),
      cli_request("get_note", R"({"id":5})"),
      cli_request("get_note", R"({"id":4})"),
  });
  std::map<std::int64_t, json::Value> hits;
  // Collected by id so that the checks below do not depend on the ranking.
  for (const auto& hit : a[0]["ok"]) hits[hit["id"].get<std::int64_t>()] = hit;
  // Must stop the test when it fails: operator[] on the map would otherwise add null entries for
  // missing ids and blur the reason.
  ASSERT_EQ(hits.size(), 3u) << a[0];
  EXPECT_EQ(hits[1]["snippet"], "Quarterly budget summary");
  EXPECT_EQ(hits[2]["snippet"], long_transcript().substr(0, 220) + "\u2026");
  EXPECT_EQ(hits[3]["snippet"], exact_transcript());
  for (auto& [id, hit] : hits) {
    EXPECT_GT(hit["similarity"].get<double>(), 0.0) << id;
    EXPECT_LE(hit["similarity"].get<double>(), 1.0) << id;
    EXPECT_TRUE(hit["createdAt"].get<std::string>().ends_with("+00:00"));
  }
  EXPECT_EQ(a[1], json::Value::parse(R"({"ok":[]})")) << "no searchable term";

  EXPECT_EQ(a[2]["ok"]["recordingCount"], 2);
  EXPECT_EQ(a[2]["ok"]["actionItemCount"], 3);
  // The unknown id 99, and ids 5 and 4, which the listing leaves out too, give a null and no
  // error, so the reply does not tell these cases apart.
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(a[i], json::Value::parse(R"({"ok":null})")) << i;
}

TEST_F(NotesSession, SegmentsFromStoredTimesOrFromTheText) {
  const auto a = answers({
      cli_request("get_note_segments", R"({"noteId":1})"),
      cli_request("get_note_segments", R"({"noteId":6})"),
      cli_request("get_note_segments", R"({"noteId":2})"),
      cli_request("get_note_segments", R"({"noteId":99})"),
  });
  EXPECT_EQ(a[0]["ok"], json::Value::parse(
                            R"([{"startMs":0,"endMs":800,"text":"Budget review","speaker":"A","confidence":0.5},)"
                            R"({"startMs":800,"endMs":2500,"text":"of the quarterly plan.","speaker":"B","confidence":0.75}])"))
      << "stored times below 1000 stay milliseconds";
  // Note 6 has no usable duration, so its text "First sentence. Second one!" is split by sentence
  // and the times are made up: 0 to 1200 and 1200 to 2400.
  ASSERT_EQ(a[1]["ok"].size(), 2u) << a[1];
  EXPECT_EQ(a[1]["ok"][0]["startMs"], 0);
  EXPECT_EQ(a[1]["ok"][1]["endMs"], 2400) << "two sentences over 1200 ms each, the -5 read as 0";
  EXPECT_EQ(count_of(err_, "Note 6 has negative duration: -5, using 0"), 1u) << err_;
  ASSERT_EQ(a[2]["ok"].size(), 1u) << "an empty stored array falls back to the text";
  // The single segment built from the text spans the whole stored duration of note 2, which is
  // 5000 ms.
  EXPECT_EQ(a[2]["ok"][0]["endMs"], 5000);
  // An unknown note is an error for this command, while get_note answers null for it.
  EXPECT_EQ(a[3], json::Value::parse(R"({"err":"Note not found"})"));
}

TEST_F(NotesSession, RecordingsWaveformPurgeAndDeletion) {
  // The order of the requests is the test: the waveform is read before and after the purge, the
  // recordings are listed again once their audio is gone, and the note is deleted twice.
  const auto a = answers({
      cli_request("get_note_recordings", R"({"noteId":1})"),
      cli_request("get_note_recordings", R"({"noteId":4})"),
      cli_request("get_recording_waveform", R"({"recordingId":1,"bucketCount":24})"),
      cli_request("purge_recording_audio", "{}"),
      cli_request("get_recording_waveform", R"({"recordingId":1})"),
      cli_request("get_note_recordings", R"({"noteId":1})"),
      cli_request("delete_note", R"({"id":1})"),
      cli_request("delete_note", R"({"id":1})"),
      cli_request("get_notes", "{}"),
  });
  const auto& links = a[0]["ok"];
  ASSERT_EQ(links.size(), 2u) << a[0];
  // Newest link first: the recording made at 10:05:00.250 comes before the one made at 10:00:00.
  // The fraction of a second is written when there is one and left out otherwise, as the next
  // check shows.
  EXPECT_EQ(links[0], json::Value::parse(R"({"id":2,"recordingId":2,"transcriptionId":2,"filePath":")" +
                                         (audio() / "two.wav").string() +
                                         R"(","durationMs":1000,"transcriptionText":"Second clip.",)"
                                         R"("syncAssetState":"local_only","remoteAssetAvailable":false,)"
                                         R"("createdAt":"2025-03-05T10:05:00.250+00:00"})"))
      << links[0];
  EXPECT_EQ(links[1]["createdAt"], "2025-03-05T10:00:00+00:00");
  EXPECT_EQ(a[1], json::Value::parse(R"({"err":"Note not found"})"));

  const auto& waveform = a[2]["ok"];
  // One value per requested bucket. The first is the peak at 1.0 and the last is nearly silent, so
  // a reversed or unscaled waveform would fail.
  ASSERT_EQ(waveform.size(), 24u) << a[2];
  EXPECT_EQ(waveform[0], 1.0);
  EXPECT_LT(waveform[23].get<double>(), 0.1);

  // Pruned recordings and deleted files are counted separately, so the two numbers may differ, as
  // 6 and 5 do here.
  EXPECT_EQ(a[3]["ok"]["prunedCount"], 6) << a[3];
  EXPECT_EQ(a[3]["ok"]["filesDeleted"], 5);
  EXPECT_EQ(a[3]["ok"]["skippedPending"], 0);
  EXPECT_EQ(a[3]["ok"]["failed"], 0);
  EXPECT_FALSE(fs::exists(audio() / "one.wav"));
  EXPECT_TRUE(fs::exists(audio() / "foreign.wav")) << "another account's recording";
  // After the purge the waveform command no longer finds recording 1, yet the note still lists
  // both recordings below, now with an empty path: the purge takes the audio and keeps the links.
  EXPECT_EQ(a[4], json::Value::parse(R"({"err":"Recording not found"})"));
  ASSERT_EQ(a[5]["ok"].size(), 2u);
  EXPECT_EQ(a[5]["ok"][0]["filePath"], "");

  EXPECT_EQ(a[6], json::Value::parse(R"({"ok":null})"));
  // A second deletion is an error and not a silent success, and the first one has removed the note
  // from the listing.
  EXPECT_EQ(a[7], json::Value::parse(R"({"err":"Not found: Note not found"})"));
  EXPECT_EQ(ids_of(a[8]["ok"]), (std::vector<std::int64_t>{2, 3, 6}));
  // Exactly one pair of events for the whole session: they come from the deletion that succeeded.
  // The purge and the refused second deletion announce nothing.
  EXPECT_EQ(events_, (std::vector<std::string>{R"({"event":"tasks-updated","payload":null})",
                                               R"({"event":"workouts-updated","payload":null})"}));
}

TEST_F(NotesSession, TranscribeFileUsesTheLocalModelAndStoresNothing) {
  fs::create_directories(home_.path() / ".orlix/models");
  fs::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, home_.path() / ".orlix/models/ggml-base.bin");
  // Row counts taken before the session and compared at the end, to show that transcribing a file
  // by path adds no note, recording or transcription.
  const auto rows = count("notes") + "/" + count("recordings") + "/" + count("transcriptions");
  const auto a = answers({
      cli_request("transcribe_file", R"({"filePath":")" + (audio() / "one.wav").string() + R"("})"),
      cli_request("transcribe_file", R"({"filePath":")" + (audio() / "missing.wav").string() + R"("})"),
  });
  ASSERT_TRUE(a[0].contains("ok")) << a[0];
  EXPECT_EQ(a[0]["ok"]["provider"], "WhisperLocal");
  // The words themselves are not compared, since a model with random weights gives no meaningful
  // text.
  EXPECT_TRUE(a[0]["ok"].contains("segments"));
  ASSERT_TRUE(a[1].contains("err")) << a[1];
  EXPECT_NE(a[1]["err"].get<std::string>().find("missing.wav"), std::string::npos) << a[1];
  EXPECT_EQ(count("notes") + "/" + count("recordings") + "/" + count("transcriptions"), rows);
}

// A note whose metadata column holds a BLOB (another writer's, a damaged sync) reads with no metadata; it hides
// neither itself nor the other notes from the lists and the search.
TEST_F(NotesSession, ABlobInAMetadataColumnHidesNoNote) {
  {
    // The inner block ends the connection's life before the session opens the same database.
    auto conn = db::Connection::open(database().string());
    ASSERT_TRUE(conn.has_value());
    // SQLite stores a BLOB as a BLOB even in a column meant for text, so the row reaches the
    // reader with an unexpected storage class.
    ASSERT_TRUE(conn->execute_script("UPDATE notes SET metadata = X'00FF7B' WHERE id = 2;"));
  }
  const auto a = answers({cli_request("get_notes", "{}"), cli_request("get_notes", R"({"query":"budget"})"),
                          cli_request("search_notes", R"({"query":"budget"})")});
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(ids_of(a[0]["ok"]), (Ids{1, 2, 3, 6})) << a[0];
  auto found = ids_of(a[1]["ok"]);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Ids{1, 2, 3})) << a[1];
  ASSERT_TRUE(a[2].contains("ok")) << a[2];
  EXPECT_FALSE(a[2]["ok"].empty()) << a[2];
  // The odd value is not dropped silently: a warning on standard error tells of it.
  EXPECT_NE(err_.find("holds BLOB where a JSON document is expected"), std::string::npos) << err_;
}

// More concurrent local transcriptions than the blocking pool has threads (64): every one answers.
TEST_F(NotesSession, SeventyConcurrentTranscriptionsAllAnswer) {
  fs::create_directories(home_.path() / ".orlix/models");
  fs::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, home_.path() / ".orlix/models/ggml-base.bin");
  constexpr int kCalls = 70;
  std::vector<std::string> lines;
  for (int i = 0; i < kCalls; ++i) {
    // Written by hand because each request needs an id of its own, by which its answer can be
    // recognised whatever the order of completion.
    lines.push_back(R"({"id":)" + std::to_string(i) + R"(,"cmd":"transcribe_file","args":{"filePath":")" +
                    (audio() / "one.wav").string() + R"("}})");
  }
  const auto a = answers(lines);
  std::set<std::int64_t> answered;
  for (const auto& answer : a) {
    EXPECT_EQ(answer["ok"]["provider"], "WhisperLocal") << answer;
    if (answer.contains("id")) answered.insert(answer["id"].get<std::int64_t>());
  }
  // The helper has already required 70 answers. With 70 different ids among them, no call was
  // answered twice or left out.
  EXPECT_EQ(answered.size(), static_cast<std::size_t>(kCalls));
}

// A model file cut after its vocabulary would crash the library in its first run: it is refused at start, the
// transcription answers an error and the session goes on.
TEST_F(NotesSession, AModelWithoutWeightsIsRefusedAndTheSessionLives) {
  fs::create_directories(home_.path() / ".orlix/models");
  fs::copy_file(ORLIX_TEST_WHISPER_HEADER_ONLY_MODEL_PATH, home_.path() / ".orlix/models/ggml-base.bin");
  // The same request twice, then a different command: the refusal must repeat with the same text,
  // and the session must still answer afterwards.
  const auto a = answers({
      cli_request("transcribe_file", R"({"filePath":")" + (audio() / "one.wav").string() + R"("})"),
      cli_request("transcribe_file", R"({"filePath":")" + (audio() / "one.wav").string() + R"("})"),
      cli_request("get_notes", R"({"page":1,"limit":1})"),
  });
  const json::Value refused = json::Value::parse(
      R"({"err":"Audio error: Failed to load Whisper model: the model file holds no weights"})");
  EXPECT_EQ(a[0], refused);
  EXPECT_EQ(a[1], refused);
  EXPECT_TRUE(a[2].contains("ok")) << a[2];
}

// The speech library is loaded by the first transcription, not at start: with a broken copy found first, the
// session starts and answers, and each transcription names the loader's reason.
TEST_F(NotesSession, ABrokenSpeechLibraryFailsOnlyTheTranscriptions) {
  fs::create_directories(home_.path() / ".orlix/models");
  fs::copy_file(ORLIX_TEST_WHISPER_MODEL_PATH, home_.path() / ".orlix/models/ggml-base.bin");
  const auto libraries = home_.path() / "broken-libraries";
  fs::create_directories(libraries);
  // Plain text under the library's name. The dynamic loader searches LD_LIBRARY_PATH before the
  // system folders, finds this file and cannot load it.
  write_file(libraries / "libwhisper.so", "not a shared object");
  const auto transcribe = cli_request("transcribe_file", R"({"filePath":")" + (audio() / "one.wav").string() + R"("})");
  const auto a = answers({cli_request("get_settings", "{}"), transcribe, transcribe, cli_request("get_notes", R"({"page":1,"limit":1})")},
                         {{"LD_LIBRARY_PATH", libraries.string()}});
  EXPECT_EQ(a[0], json::Value::parse("{\"ok\":{}}"));
  // The expected text stops at the colon because what follows is the loader's own wording, which
  // depends on the system.
  const std::string refused =
      "Audio error: Failed to load Whisper model: cannot load " + (libraries / "libwhisper.so").string() + ": ";
  for (const auto& answer : {a[1], a[2]}) {
    ASSERT_TRUE(answer.contains("err")) << answer;
    EXPECT_TRUE(answer["err"].get<std::string>().starts_with(refused)) << answer;
  }
  EXPECT_TRUE(a[3].contains("ok")) << a[3];
}

TEST_F(NotesSession, WithoutAModelTranscribeFileIsUnavailable) {
  const auto a = answers({cli_request("transcribe_file", R"({"filePath":"/nowhere.wav"})")});
  // The path does not exist, yet the reply speaks of the unavailable transcription and not of the
  // file.
  EXPECT_EQ(a[0], json::Value::parse(R"({"err":"Transcription not available. Set GLADIA_API_KEY."})"));
}

}  // namespace
}  // namespace orlix::testing
