// The note and recording commands on the test app: deletion all or nothing, the recording-audio purge, the
// waveform, the metadata and type edits, and the search snippet and similarity rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "notes/note_commands.h"
#include "notes/note_deletion.h"
#include "notes/note_pages.h"
#include "notes/note_search.h"
#include "support/test_app.h"
#include "capture/wav_waveform.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/db/bound_query.h"
#include "support/seeded_notes.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;
using audio::testing::pcm16_bytes;
using audio::testing::write_wav_file;

// Gives each test its own app with seeded notes, recordings and audio files. Tests act through
// commands, while sql and value go straight to the database to set up states and to check what a
// command really stored.
class NoteCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files and rows are built from the same folder, so that the paths stored in the rows lead to
    // the files on disk.
    write_seeded_recordings(audio());
    sql(seeded_notes_sql(audio()));
  }
  fs::path audio() const { return app_.handle.state->recordings_dir(); }

  void sql(const std::string& script) {
    auto conn = app_.handle.state->db()->acquire();
    ASSERT_TRUE(conn);
    auto done = (*conn)->execute_script(script);
    ASSERT_TRUE(done) << done.error().to_string();
  }
  // The first column of the first row of `query`, as text ("NULL" for null, "none" without a row).
  std::string value(const std::string& query) {
    auto conn = app_.handle.state->db()->acquire();
    if (!conn) return "no connection";
    auto row = db::query_first_row(**conn, query, {});
    // An error comes back as text, so a query that fails shows its message in the failed
    // comparison.
    if (!row) return row.error().to_string();
    if (!*row) return "none";
    const auto& v = (**row).values().at(0);
    if (v.is_null()) return "NULL";
    // Anything but null and integer is read as text, so queries used here should yield counts, ids
    // or text.
    if (v.storage_class() == db::StorageClass::Integer) return std::to_string(v.as_integer());
    return v.as_text();
  }
  // A failed call is reported here but does not stop the test. A body that is not JSON gives a
  // null value, and the caller's own checks then fail on it.
  json::Value ok(std::string_view command, std::string_view args) {
    const auto reply = app_.respond(command, args);
    EXPECT_TRUE(reply.ok) << command << " " << args << ": " << reply.body;
    auto parsed = json::parse_value(reply.body);
    return parsed ? *parsed : json::Value();
  }
  // Keeps these two names in the order they were recorded and leaves other events out, so a test
  // about deletion does not depend on what else the app announces.
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& e : app_.events.events()) {
      if (e.name == "tasks-updated" || e.name == "workouts-updated") names.push_back(e.name);
    }
    return names;
  }

  TestApp app_;
};

// --- delete_note ------------------------------------------------------------------------------------------

TEST_F(NoteCommandsTest, DeleteNoteSoftDeletesTheNoteAndItsLiveTasksThenAnnouncesBoth) {
  EXPECT_EQ(app_.call("delete_note", R"({"id":1})"), "ok:null");
  EXPECT_EQ(events(), (std::vector<std::string>{"tasks-updated", "workouts-updated"}));
  EXPECT_NE(value("SELECT deleted_at FROM notes WHERE id = 1"), "NULL");
  EXPECT_EQ(value("SELECT COUNT(*) FROM tasks WHERE note_id = 1 AND deleted_at IS NULL"), "0");
  // This task was deleted before the note was. Just the live tasks get a new deletion time.
  EXPECT_TRUE(value("SELECT deleted_at FROM tasks WHERE id = 4").starts_with("2025-01-01")) << "kept its time";
  EXPECT_EQ(app_.call("get_note", R"({"id":1})"), "ok:null");

  // A note already deleted and a note of another account are refused in the same words as a note
  // that does not exist.
  EXPECT_EQ(app_.call("delete_note", R"({"id":1})"), "err:Not found: Note not found");
  EXPECT_EQ(app_.call("delete_note", R"({"id":4})"), "err:Not found: Note not found") << "another account's note";
  EXPECT_EQ(events().size(), 2u) << "a refused deletion announces nothing";
}

TEST_F(NoteCommandsTest, DeleteNoteWithoutTasksOrWorkoutsStillAnnouncesBoth) {
  EXPECT_EQ(app_.call("delete_note", R"({"id":3})"), "ok:null");
  EXPECT_EQ(events(), (std::vector<std::string>{"tasks-updated", "workouts-updated"}));
}

TEST_F(NoteCommandsTest, DeleteNoteIsAllOrNothing) {
  // Both notes record the same exercise, note 1 at 100 kg and note 2 at 90 kg, so deleting note 1
  // means the personal records have to be rebuilt from what note 2 still holds.
  const std::string save =
      R"({"input":{"note_id":1,"workout_date":"2025-03-07","exercises":[{"name":"Back Squat","sets":2,"reps":5,"weight_kg":100}],"blocks":[]}})";
  const std::string save_other =
      R"({"input":{"note_id":2,"workout_date":"2025-03-08","exercises":[{"name":"Back Squat","sets":1,"reps":5,"weight_kg":90}],"blocks":[]}})";
  ASSERT_TRUE(app_.respond("save_note_workout", save).ok);
  ASSERT_TRUE(app_.respond("save_note_workout", save_other).ok);
  const auto records = value("SELECT COUNT(*) FROM personal_records");
  // With no records to begin with, the comparison after each failure would prove nothing.
  ASSERT_NE(records, "0");
  // Setting up may already have announced something, so the loop compares with this count and not
  // with zero.
  const auto before = events().size();

  // Each trigger breaks a different step of the deletion: the update of the tasks, or the insert
  // that rebuilds the records after the sessions have changed. The message "injected" shows that
  // the failure seen is the one planted here.
  const struct {
    const char* name;
    const char* trigger;
    const char* error_start;
  } cases[] = {
      {"task step", "CREATE TRIGGER injected BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'injected'); END;",
       "err:Failed to delete note tasks: Database error: "},
      {"record rebuild",
       "CREATE TRIGGER injected BEFORE INSERT ON personal_records BEGIN SELECT RAISE(ABORT, 'injected'); END;",
       "err:Failed to rebuild personal records: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql(c.trigger);
    const auto reply = app_.call("delete_note", R"({"id":1})");
    EXPECT_TRUE(reply.starts_with(c.error_start)) << reply;
    EXPECT_NE(reply.find("injected"), std::string::npos) << reply;
    // After either failure the note, its three live tasks, its session and the records are as
    // before, and nothing was announced. A step committed on its own, outside the common
    // transaction, would show up in one of these checks.
    EXPECT_EQ(value("SELECT deleted_at FROM notes WHERE id = 1"), "NULL");
    EXPECT_EQ(value("SELECT COUNT(*) FROM tasks WHERE note_id = 1 AND deleted_at IS NULL"), "3");
    EXPECT_EQ(value("SELECT COUNT(*) FROM workout_sessions WHERE note_id = 1"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM personal_records"), records);
    EXPECT_EQ(events().size(), before);
    // Both triggers have the same name, so this one must go before the next is created, and before
    // the deletion after the loop, which has to succeed.
    sql("DROP TRIGGER injected;");
  }
  // The same call passes once nothing stands in its way, and it takes note 1's session while
  // leaving note 2's.
  EXPECT_EQ(app_.call("delete_note", R"({"id":1})"), "ok:null");
  EXPECT_EQ(value("SELECT COUNT(*) FROM workout_sessions WHERE note_id = 1"), "0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM workout_sessions WHERE note_id = 2"), "1");
}

TEST_F(NoteCommandsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = notes::NoteFailureKind;
  const app::AppState& state = *app_.handle.state;
  const std::string owner = *notes::claim_owner_scope(state);
  // Gives an empty optional for a success, so functions with different result types fit into one
  // table.
  const auto failure_of = [](const auto& done) { return done ? std::optional<notes::NoteFailure>() : done.error(); };
  const auto deletion = [&](std::int64_t id) { return failure_of(notes::delete_note_with_derived(state, owner, id)); };
  // Getting the notes takes two steps, reading the page and then turning it into responses. A
  // failure of either one is returned, as both belong to the same command.
  const auto first_page = [&] {
    auto page = notes::note_page(state, owner, {.limit = 50});
    if (!page) return failure_of(page);
    return failure_of(notes::note_responses(state, std::move(*page)));
  };
  // Each case runs twice, once as a direct call that yields the kind and once as a command whose
  // reply must be the same text after "err:". The last case drops a table and has nothing to undo
  // it, so new cases belong before it.
  const struct {
    const char* name;
    const char* setup;
    const char* undo;
    std::function<std::optional<notes::NoteFailure>()> room;
    const char* command;
    const char* args;
    Kind kind;
    const char* text_start;
  } cases[] = {
      {"missing note", "", "", [&] { return deletion(99); }, "delete_note", R"({"id":99})", Kind::NotFound,
       "Not found: Note not found"},
      {"another account's note", "", "", [&] { return deletion(4); }, "delete_note", R"({"id":4})", Kind::NotFound,
       "Not found: Note not found"},
      {"a derived step fails",
       "CREATE TRIGGER injected BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'injected'); END;",
       "DROP TRIGGER injected;", [&] { return deletion(1); }, "delete_note", R"({"id":1})", Kind::Store,
       "Failed to delete note tasks: Database error: "},
      {"a page's look-up fails", "DROP TABLE note_tags;", "", first_page, "get_notes", "{}", Kind::Store,
       "Database error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.setup != '\0') sql(c.setup);
    const auto failure = c.room();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_TRUE(failure->text().starts_with(c.text_start)) << failure->text();
    EXPECT_EQ(app_.call(c.command, c.args), "err:" + failure->text());
    // The undo waits until both runs are over, as the command needs the same obstacle as the
    // direct call.
    if (*c.undo != '\0') sql(c.undo);
  }
  // Note 1's deletion failed twice in the third case, and both times the note stayed live.
  EXPECT_EQ(value("SELECT deleted_at FROM notes WHERE id = 1"), "NULL");
}

// --- purge_recording_audio ----------------------------------------------------------------------------------

constexpr const char* kFiveZeros =
    R"(ok:{"prunedCount":0,"filesDeleted":0,"bytesFreed":0,"skippedPending":0,"failed":0})";

TEST_F(NoteCommandsTest, PurgeWithNoRecordingsRepliesFiveZeros) {
  // Marking the rows as deleted is enough for the purge to pass over them, although their files
  // are still in the folder.
  sql("UPDATE recordings SET deleted_at = '2025-03-09T00:00:00+00:00'");
  EXPECT_EQ(app_.call("purge_recording_audio", "{}"), kFiveZeros);
}

TEST_F(NoteCommandsTest, PurgeRemovesTranscribedAudioInsideTheRecordingsFolderOnly) {
  // Recording 1: removed (its size on disk, not the stored 2044). 2: a blank transcript keeps the file. 3: a
  // blank path is only marked. 4: already gone, counted by its stored size. 6: a folder that cannot be
  // removed. 7: outside the recordings folder, through a link that leads out of it. Recording 5 is another
  // account's.
  TempDir outside;
  const auto victim = outside.path() / "victim.wav";
  write_wav_file(victim, {}, pcm16_bytes(std::vector<std::int16_t>(10, 1)));
  sql("UPDATE transcriptions SET text = '   ' WHERE id = 2");
  fs::remove(audio() / "three.wav");
  fs::remove(audio() / "deleted.wav");
  // A folder with something in it cannot be removed as a single file can, which makes recording 6
  // fail.
  fs::create_directories(audio() / "deleted.wav" / "inside");
  fs::remove(audio() / "negative.wav");
  // The link itself lies inside the recordings folder, so comparing the stored path alone would
  // let it through. It has to be followed to see that it leads outside.
  fs::create_symlink(victim, audio() / "negative.wav");
  // Has to be read before the purge, which removes the file.
  const auto one_size = fs::file_size(audio() / "one.wav");

  const auto summary = ok("purge_recording_audio", "{}");
  // Recordings 1, 3 and 4 are pruned, but one.wav is the only file actually deleted. The bytes are
  // its size on disk plus the 500 stored for recording 4; recording 2 is pending, and 6 and 7
  // fail.
  EXPECT_EQ(summary["prunedCount"], 3);
  EXPECT_EQ(summary["filesDeleted"], 1);
  EXPECT_EQ(summary["bytesFreed"], one_size + 500);
  EXPECT_EQ(summary["skippedPending"], 1);
  EXPECT_EQ(summary["failed"], 2);
  EXPECT_FALSE(fs::exists(audio() / "one.wav"));
  EXPECT_TRUE(fs::exists(audio() / "two.wav"));
  EXPECT_TRUE(fs::exists(audio() / "deleted.wav" / "inside"));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::is_symlink(audio() / "negative.wav"));
  EXPECT_TRUE(fs::exists(audio() / "foreign.wav"));
  EXPECT_EQ(value("SELECT file_path FROM recordings WHERE id = 1"), "");
  EXPECT_NE(value("SELECT deleted_at FROM recordings WHERE id = 3"), "NULL");
  // A failed recording keeps its path and stays live, so the next purge tries it again, as the
  // second run below shows with its two failures.
  EXPECT_EQ(value("SELECT file_path FROM recordings WHERE id = 6"), (audio() / "deleted.wav").string());
  EXPECT_EQ(value("SELECT deleted_at FROM recordings WHERE id = 7"), "NULL");

  // A pruned recording is never purged again; the pending one is looked at again.
  const auto again = ok("purge_recording_audio", "{}");
  EXPECT_EQ(again["prunedCount"], 0);
  EXPECT_EQ(again["skippedPending"], 1);
  EXPECT_EQ(again["failed"], 2);
}

TEST_F(NoteCommandsTest, PurgeRefusesAPathOutsideTheRecordingsFolder) {
  TempDir outside;
  const auto victim = outside.path() / "keep.txt";
  std::ofstream(victim) << "precious";
  // An absolute path elsewhere, a path that climbs out with "..", and a bare file name: none of
  // them names a file in the recordings folder, and each must be refused.
  for (const auto& stored : {victim.string(), (audio() / ".." / "keep.txt").string(), std::string("keep.txt")}) {
    SCOPED_TRACE(stored);
    // This is the file that the ".." path leads to. It is written again in each round, so one
    // round cannot affect the check of the next.
    std::ofstream(audio().parent_path() / "keep.txt") << "precious";
    sql("UPDATE recordings SET file_path = '" + stored + "' WHERE id = 1");
    const auto summary = ok("purge_recording_audio", "{}");
    // Other recordings go through the same purge, so the count is only given a lower bound. The
    // checks below are about recording 1 itself.
    EXPECT_GE(summary["failed"].get<int>(), 1);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(audio().parent_path() / "keep.txt"));
    EXPECT_EQ(value("SELECT file_path FROM recordings WHERE id = 1"), stored);
  }
}

TEST_F(NoteCommandsTest, PurgeBytesFreedSaturates) {
  // With their files gone, recordings 1 and 4 are counted by their stored sizes, which can be set
  // to any number.
  fs::remove(audio() / "one.wav");
  fs::remove(audio() / "three.wav");
  sql("UPDATE recordings SET file_size_bytes = 9223372036854775807 WHERE id IN (1, 4)");
  // Blank paths add no bytes, which keeps these recordings out of the sum.
  sql("UPDATE recordings SET file_path = '' WHERE id IN (2, 6, 7)");
  const auto summary = ok("purge_recording_audio", "{}");
  // Twice 9223372036854775807 is 18446744073709551614, one below the largest unsigned 64-bit
  // value, so this sum must still be exact.
  EXPECT_EQ(summary["bytesFreed"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max() - 1);
  // Makes three recordings live again with a path to a file that does not exist. Three times the
  // same size goes past the 64-bit range, and the total must stop at the maximum instead of
  // wrapping round.
  sql("UPDATE recordings SET deleted_at = NULL, file_path = '" + (audio() / "gone.wav").string() +
      "', file_size_bytes = 9223372036854775807 WHERE id IN (1, 2, 4)");
  const auto more = ok("purge_recording_audio", "{}");
  EXPECT_EQ(more["bytesFreed"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
}

// --- waveform -----------------------------------------------------------------------------------------------

TEST_F(NoteCommandsTest, WaveformBucketCounts) {
  // Without a count, or with null, there are 72 buckets. A given count is held between 24 and 160,
  // so 0 becomes 24 and not the default, 65535 becomes 160, and 100 is kept.
  const struct {
    const char* args;
    std::size_t count;
  } cases[] = {{R"({"recordingId":1})", 72},
               {R"({"recordingId":1,"bucketCount":null})", 72},
               {R"({"recordingId":1,"bucketCount":0})", 24},
               {R"({"recordingId":1,"bucketCount":10})", 24},
               {R"({"recordingId":1,"bucketCount":200})", 160},
               {R"({"recordingId":1,"bucketCount":65535})", 160},
               {R"({"recordingId":1,"bucketCount":100})", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(ok("get_recording_waveform", c.args).size(), c.count);
  }
  // Another account's recording answers as missing. Recording 3 belongs to the caller but has a
  // blank path, so it gets the other message.
  EXPECT_EQ(app_.call("get_recording_waveform", R"({"recordingId":5})"), "err:Recording not found");
  EXPECT_EQ(app_.call("get_recording_waveform", R"({"recordingId":3})"),
            "err:Recording audio is not available on this device");
}

TEST_F(NoteCommandsTest, APurgedRecordingHasNoWaveformButStaysListedWithAnEmptyPath) {
  ok("purge_recording_audio", "{}");
  // A blank path alone would answer that the audio is not available on this device, but the purge
  // also marks the recording as deleted, and that is looked at first.
  EXPECT_EQ(app_.call("get_recording_waveform", R"({"recordingId":1})"), "err:Recording not found");
  const auto links = ok("get_note_recordings", R"({"noteId":1})");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1]["recordingId"], 1);
  EXPECT_EQ(links[1]["filePath"], "");
}

// A stored path to a file outside the recordings folder (a synced row) is not the application's to read or hand
// out: the note view lists it with an empty path, the note carries an empty "audioPath" and no waveform is read.
// A link inside the folder that leads out of it counts as outside; the note's other recording still plays.
TEST_F(NoteCommandsTest, ARecordingOutsideTheRecordingsFolderIsNeitherReadNorHandedOut) {
  TempDir outside;
  const auto foreign = outside.path() / "foreign.wav";
  write_wav_file(foreign, {}, pcm16_bytes(std::vector<std::int16_t>(10, 1)));
  const auto link = audio() / "leads-out.wav";
  fs::create_symlink(foreign, link);
  // The three paths reach outside the folder directly, through a link and by climbing. The outside
  // file is a readable WAV file, so a refusal comes from where it lies and not from what it holds.
  const struct {
    const char* name;
    std::string stored;
  } cases[] = {{"outside", foreign.string()},
               {"link leading out", link.string()},
               {"climbing out", (audio() / ".." / outside.path().filename() / "foreign.wav").string()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql("UPDATE recordings SET file_path = '" + c.stored + "' WHERE id = 1");
    const auto links = ok("get_note_recordings", R"({"noteId":1})");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1]["recordingId"], 1);
    EXPECT_EQ(links[1]["filePath"], "");
    EXPECT_EQ(links[0]["filePath"], (audio() / "two.wav").string()) << "a recording inside is still handed out";
    EXPECT_EQ(ok("get_note", R"({"id":1})")["audioPath"], "");
    // The same message as for a blank path, so the reply does not tell whether a file exists at
    // the stored place.
    EXPECT_EQ(app_.call("get_recording_waveform", R"({"recordingId":1})"),
              "err:Recording audio is not available on this device");
    EXPECT_EQ(ok("get_recording_waveform", R"({"recordingId":2})").size(), 72u);
  }
  // Putting the old path back brings back the audio path and the waveform, so the refusals above
  // left no lasting mark on the recording.
  sql("UPDATE recordings SET file_path = '" + (audio() / "one.wav").string() + "' WHERE id = 1");
  EXPECT_EQ(ok("get_note", R"({"id":1})")["audioPath"], (audio() / "one.wav").string());
  EXPECT_EQ(ok("get_recording_waveform", R"({"recordingId":1})").size(), 72u);
}

// Takes the bytes of one sample in file order and repeats them, for sample widths that have no
// builder of their own here.
std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> sample, std::size_t times) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), sample.begin(), sample.end());
  return out;
}

TEST(WavWaveform, ComputesNormalisedBuckets) {
  TempDir dir;
  const auto path = dir.path() / "w.wav";
  // Each call writes the same path again, so a file is read back before the next layout replaces
  // it.
  const auto values_of = [&](const audio::testing::WavFileLayout& layout, const std::vector<std::uint8_t>& data,
                             std::size_t buckets) {
    write_wav_file(path, layout, data);
    return capture::compute_wav_waveform(path, buckets);
  };
  const std::vector<float> zeros(24, 0.0f);
  const std::vector<float> ones(24, 1.0f);
  {
    SCOPED_TRACE("empty and silent files");
    // A file without samples still gives the full number of buckets, all zero, and silence is not
    // scaled up when there is no peak to scale by.
    EXPECT_EQ(values_of({}, {}, 24).value(), zeros);
    EXPECT_EQ(values_of({}, pcm16_bytes(std::vector<std::int16_t>(480, 0)), 24).value(), zeros);
    // 8-bit WAV samples are unsigned with silence at 128. Read as signed, or without taking off
    // the middle, this file would be loud.
    EXPECT_EQ(values_of({.bits_per_sample = 8}, std::vector<std::uint8_t>(480, 128), 24).value(), zeros);
  }
  {
    SCOPED_TRACE("full scale");
    // The most negative 16-bit value has a magnitude one larger than the most positive, and it
    // must still give exactly 1. 480 samples make 20 for each of the 24 buckets.
    EXPECT_EQ(values_of({}, pcm16_bytes(std::vector<std::int16_t>(480, -32768)), 24).value(), ones);
    // WAV samples are little-endian, so 0x80 in the last byte sets just the sign bit: the most
    // negative 24-bit value. The next check does the same with 32 bits.
    EXPECT_EQ(values_of({.bits_per_sample = 24}, repeated({0x00, 0x00, 0x80}, 480), 24).value(), ones);
    EXPECT_EQ(values_of({.bits_per_sample = 32}, repeated({0, 0, 0, 0x80}, 480), 24).value(), ones);
    // Format tag 3 means IEEE float samples. A NaN fails every comparison, so without a rule of
    // its own it could slip through a clamp and end up in the result.
    EXPECT_EQ(values_of({.format_tag = 3, .bits_per_sample = 32}, repeated({0x00, 0x00, 0xC0, 0x7F}, 480), 24)
                  .value(),
              ones)
        << "NaN counts as 1";
  }
  {
    SCOPED_TRACE("loud first tenth");
    // Ten of the 100 buckets cover the loud tenth and must reach 1. The others stay near zero,
    // which shows that samples land in the bucket that matches their place in the file.
    const auto values = values_of({}, pcm16_bytes(loud_first_tenth()), 100).value();
    ASSERT_EQ(values.size(), 100u);
    for (std::size_t b = 0; b < 10; ++b) EXPECT_EQ(values[b], 1.0f) << b;
    for (std::size_t b = 10; b < 100; ++b) EXPECT_LT(values[b], 0.05f) << b;
  }
  {
    SCOPED_TRACE("stereo interleaved as one stream");
    // Frames of (loud, silent): 3 samples per bucket, so each bucket mixes the channels.
    std::vector<std::int16_t> frames;
    // 36 frames of two samples are 72 samples, or 3 for each of the 24 buckets. The first bucket
    // holds loud, silent, loud and the second silent, loud, silent, and so on in turn.
    for (int i = 0; i < 36; ++i) frames.insert(frames.end(), {-32768, 0});
    const auto values = values_of({.channels = 2}, pcm16_bytes(frames), 24).value();
    EXPECT_EQ(values[0], 1.0f);
    // One loud sample in three against two in three makes half the level of the loudest bucket.
    // The curve then lifts it with the power 0.62, from 0.5 to about 0.65.
    EXPECT_NEAR(values[1], std::pow(0.5f, 0.62f), 1e-6);
  }
  {
    SCOPED_TRACE("refused and damaged files");
    // 64-bit float samples are refused when the file is opened, before any sample is read, with
    // the same opening words as a missing file.
    const auto refused = values_of({.format_tag = 3, .bits_per_sample = 64}, std::vector<std::uint8_t>(64, 0), 24);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Failed to open recording audio: ")) << refused.error();
    // The header promises 2000 bytes but 900 samples give 1800, so the file opens and then runs
    // out while being read. That is an error and not a waveform of the part that was there.
    const auto truncated =
        values_of({.declared_data_bytes = 2000}, pcm16_bytes(std::vector<std::int16_t>(900, 5)), 24);
    ASSERT_FALSE(truncated);
    EXPECT_TRUE(truncated.error().starts_with("Failed to read recording audio: ")) << truncated.error();
    const auto missing = capture::compute_wav_waveform(dir.path() / "missing.wav", 24);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("Failed to open recording audio: ")) << missing.error();
  }
}

// --- edits --------------------------------------------------------------------------------------------------

TEST_F(NoteCommandsTest, NoteTypeEdits) {
  const auto revision = [&] { return value("SELECT content_revision FROM notes WHERE id = 1"); };
  const auto start = std::stoll(revision());
  // The type is read in any case and stored in lower case.
  EXPECT_EQ(ok("update_note_type", R"({"id":1,"noteType":"MEETING"})")["noteType"], "meeting");
  EXPECT_EQ(std::stoll(revision()), start + 1) << "the same type still counts as a change";
  EXPECT_EQ(ok("update_note_type", R"({"id":1,"noteType":"Workout"})")["noteType"], "workout");
  // Case is forgiven but blanks are not: " meeting" is refused although "MEETING" is accepted.
  for (const char* refused : {R"({"id":1,"noteType":" meeting"})", R"({"id":1,"noteType":"memo"})"}) {
    SCOPED_TRACE(refused);
    // Refused before the note-content lock is taken: holding it here would otherwise block the call.
    std::lock_guard held(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    EXPECT_EQ(app_.call("update_note_type", refused), "err:Invalid note type");
  }
  // The two accepted edits count and the refused ones do not.
  EXPECT_EQ(std::stoll(revision()), start + 2);

  // At the largest 64-bit value the revision stays where it is. A plain + 1 in SQLite would turn
  // it into a floating-point number.
  sql("UPDATE notes SET content_revision = 9223372036854775807 WHERE id = 1");
  ok("update_note_type", R"({"id":1,"noteType":"voice"})");
  EXPECT_EQ(revision(), "9223372036854775807");
  EXPECT_EQ(app_.call("update_note_type", R"({"id":5,"noteType":"voice"})"), "err:Not found: Note not found");
}

TEST_F(NoteCommandsTest, MetadataEdits) {
  // Metadata is stored and handed back as given, without being parsed, so readers of this column
  // cannot rely on it being JSON.
  EXPECT_EQ(ok("update_note_metadata", R"({"id":1,"metadata":"{not json"})")["metadata"], "{not json");
  EXPECT_EQ(value("SELECT metadata FROM notes WHERE id = 1"), "{not json");
  EXPECT_EQ(ok("get_note", R"({"id":1})")["metadata"], "{not json");
  EXPECT_EQ(ok("update_note_metadata", R"({"id":1,"metadata":null})")["metadata"], nullptr);
  EXPECT_EQ(value("SELECT metadata FROM notes WHERE id = 1"), "NULL");
  ok("update_note_metadata", R"({"id":1,"metadata":"{}"})");
  // Leaving the member out clears the metadata just as null does. The line above stores a value
  // first so that the clearing can be seen.
  ok("update_note_metadata", R"({"id":1})");
  EXPECT_EQ(value("SELECT metadata FROM notes WHERE id = 1"), "NULL");
  EXPECT_EQ(app_.call("update_note_metadata", R"({"id":5,"metadata":"{}"})"), "err:Not found: Note not found");
  EXPECT_EQ(app_.call("update_note_metadata", R"({"id":4,"metadata":"{}"})"), "err:Not found: Note not found");
}

// --- search rules -------------------------------------------------------------------------------------------

TEST(NoteSearchRules, SimilarityFromTheFullTextScore) {
  // The similarity is 1 / (1 + |score|), so the sign does not matter: -2.5 and 2.5 both give 1 /
  // 3.5, about 0.29. A huge score falls to 0, and NaN gives 0 instead of being passed on.
  const struct {
    double score;
    float similarity;
  } cases[] = {{-2.5, 1.0f / 3.5f}, {0.0, 1.0f}, {2.5, 1.0f / 3.5f}, {-1e300, 0.0f},
               {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    EXPECT_FLOAT_EQ(notes::search_similarity(c.score), c.similarity);
  }
}

TEST(NoteSearchRules, SnippetIsTheSummaryOrTheCutTranscript) {
  const auto note = [](std::optional<std::string> summary, std::string text) {
    db::NoteWithData n;
    n.summary = std::move(summary);
    n.transcription_text = std::move(text);
    return n;
  };
  // A summary with any text in it is used as it stands, blanks included, while a blank one counts
  // as missing and gives way to the trimmed transcript.
  EXPECT_EQ(notes::search_snippet(note(" Summary ", "text")), " Summary ");
  EXPECT_EQ(notes::search_snippet(note(" \n", "  text  ")), "text");
  EXPECT_EQ(notes::search_snippet(note(std::nullopt, exact_transcript())), exact_transcript());
  // The blank put in front shows that trimming comes before cutting: the 220 characters are
  // counted from the first letter, and the ellipsis is added on top of them. The transcript in the
  // check above is returned whole and gets none.
  const auto cut = notes::search_snippet(note(std::nullopt, " " + long_transcript()));
  EXPECT_EQ(cut, long_transcript().substr(0, 220) + "\u2026");
}

}  // namespace
}  // namespace orlix::testing
