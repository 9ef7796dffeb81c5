/*
 * Plays out what a restart finds after an interrupted recording: WAV files, JSON sidecars in
 * various states and a database that may already know some of them. Most tests lay out files, run
 * recover_shutdown_captures under a manual clock, then compare the returned count, the sidecar
 * names left behind and the stored rows. The name of a sidecar carries its state: stored captures
 * leave none, rejected ones end in an invalid suffix, and a failed store returns to the plain
 * recovery name. Time limits are probed just below and exactly at the boundary by moving the
 * clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/recovery_claims.h"
#include "orlix/audio/recovery/shutdown_recovery.h"
#include "orlix/db/repository/recordings.h"
#include "recovery_fixture.h"

namespace orlix::audio {
namespace {

using testing::at;
using testing::ManualClock;
using testing::RecordingsFolder;
using testing::TestDatabase;

namespace fs = std::filesystem;

constexpr auto kInFlight = RecoveryManifestState::InFlight;
constexpr auto kFinalized = RecoveryManifestState::Finalized;

// Gives each test its own folder, database and clock, so sidecars and rows from one test cannot
// affect another.
class ShutdownRecoveryTest : public ::testing::Test {
 protected:
  Result<std::uint64_t> recover() { return recover_shutdown_captures(folder_.recordings(), db_.conn(), clock_); }
  // Inner joins drop a note that lacks its recording or transcription, so a returned row proves
  // the whole chain was stored. Columns come back joined by "|", in the order selected.
  std::vector<std::string> pending_notes() {
    return db_.rows(
        "SELECT notes.note_type, notes.owner_key, notes.metadata, recordings.file_path, recordings.duration_ms, "
        "recordings.file_size_bytes, transcriptions.provider FROM notes "
        "JOIN note_recordings ON note_recordings.note_id = notes.id "
        "JOIN recordings ON recordings.id = note_recordings.recording_id "
        "JOIN transcriptions ON transcriptions.id = note_recordings.transcription_id ORDER BY recordings.file_path");
  }
  // The table name is pasted into the SQL text, so pass only fixed names, as the tests do.
  std::string count(std::string_view table) {
    return db_.rows("SELECT COUNT(*) FROM " + std::string(table)).at(0);
  }

  // Must stay declared before db_, which is built from its root; destruction runs in reverse, so
  // the database goes before the folder.
  RecordingsFolder folder_;
  TestDatabase db_{folder_.root()};
  ManualClock clock_{at("2026-01-16T12:00:00Z")};
};

TEST_F(ShutdownRecoveryTest, AnEmptyFolderRecoversNothingAndIsMadePrivate) {
  auto recovered = recover();
  ASSERT_TRUE(recovered.has_value()) << recovered.error().to_string();
  EXPECT_EQ(*recovered, 0u);
  // Mode 0700 lets only the owning user list or open the folder.
  EXPECT_EQ(testing::mode_of(folder_.recordings()), 0700u);
  EXPECT_EQ(testing::mode_of(folder_.recovery()), 0700u);
}

TEST_F(ShutdownRecoveryTest, AFinishedRecordingBecomesAPendingVoiceNoteOfItsOwner) {
  folder_.finished_recording(1);
  auto recovered = recover();
  ASSERT_TRUE(recovered.has_value()) << recovered.error().to_string();
  EXPECT_EQ(*recovered, 1u);
  // The size is a 44-byte WAV header plus 8000 two-byte samples, 16044 bytes, which last 1000 ms
  // at 8 kHz.
  EXPECT_EQ(pending_notes(),
            std::vector<std::string>{
                R"(voice|auth:issuer:subject|{"capturedAt":"2026-01-16T03:15:02.004Z","pendingTranscription":true,)"
                R"("recoveredAfterShutdown":true,"source":"voice-note"}|)" +
                folder_.wav(1).string() + "|1000|16044|pending"});
  // The sidecar has done its work once the rows exist, but the WAV must stay because the
  // recordings row points to it.
  EXPECT_TRUE(folder_.recovery_names().empty());
  EXPECT_TRUE(fs::exists(folder_.wav(1)));
}

TEST_F(ShutdownRecoveryTest, ADeadCaptureIsRepairedAndStoredInTheSameRun) {
  folder_.write_manifest(folder_.sidecar(1, kInFlightSuffix), RecordingsFolder::manifest(1, kInFlight));
  // The odd last byte is half a sample and is not kept: 12000 bytes plus the 44-byte header give
  // the 12044 expected below, and 6000 samples at 8 kHz last 750 ms.
  testing::write_bytes(folder_.wav(1), testing::wav_bytes(8000, 8000, 12001));
  auto recovered = recover();
  ASSERT_TRUE(recovered.has_value()) << recovered.error().to_string();
  EXPECT_EQ(*recovered, 1u);
  // Stops the test here if the row is missing, because the next line indexes it.
  ASSERT_EQ(pending_notes().size(), 1u);
  EXPECT_NE(pending_notes()[0].find("|750|12044|pending"), std::string::npos) << pending_notes()[0];
  EXPECT_TRUE(folder_.recovery_names().empty());
}

TEST_F(ShutdownRecoveryTest, SidecarsThatDoNotMatchTheirWavAreQuarantinedAndTheAudioKept) {
  struct Case {
    const char* name;
    std::uint64_t wav_ms;  // the WAV on disk, 8 kHz
    // Spoils one field of an otherwise matching manifest, so a rejection has a single cause; a
    // lambda without captures converts to this pointer type.
    void (*change)(ShutdownRecoveryManifest&);
    bool recovered;
  };
  // The allowed drift in duration grows with length: 20 ms at one second, 100 ms at ten. It counts
  // both ways, since 1021 is too long and 9899 is 101 ms too short. The file size gets no such
  // margin, and a capture time six minutes ahead of the clock is refused.
  const Case cases[] = {
      {"size_one_byte_off", 1000, [](ShutdownRecoveryManifest& m) { m.file_size_bytes += 1; }, false},
      {"one_second_20ms_off_passes", 1000, [](ShutdownRecoveryManifest& m) { m.duration_ms = 1020; }, true},
      {"one_second_21ms_off_fails", 1000, [](ShutdownRecoveryManifest& m) { m.duration_ms = 1021; }, false},
      {"ten_seconds_100ms_off_passes", 10000, [](ShutdownRecoveryManifest& m) { m.duration_ms = 10100; }, true},
      {"ten_seconds_101ms_off_fails", 10000, [](ShutdownRecoveryManifest& m) { m.duration_ms = 9899; }, false},
      {"in_flight_state", 1000, [](ShutdownRecoveryManifest& m) { m.state = kInFlight; }, false},
      {"blank_owner", 1000, [](ShutdownRecoveryManifest& m) { m.owner_key = " "; }, false},
      {"captured_in_the_future", 1000,
       [](ShutdownRecoveryManifest& m) { m.captured_at = at("2026-01-16T12:06:00Z"); }, false},
      {"names_another_wav", 1000,
       [](ShutdownRecoveryManifest& m) { m.audio_file_name = RecordingsFolder::wav_name(2); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh folder and database; a quarantined sidecar from an earlier row would
    // otherwise appear in the names compared below.
    RecordingsFolder folder;
    TestDatabase db(folder.root());
    testing::write_bytes(folder.wav(1), testing::complete_wav(8000, c.wav_ms));
    // The second WAV exists with the same length, so the row naming another file fails on the name
    // itself. A missing WAV would take a different path, in which the sidecar is deleted.
    testing::write_bytes(folder.wav(2), testing::complete_wav(8000, c.wav_ms));
    ShutdownRecoveryManifest m = RecordingsFolder::manifest(1, kFinalized, c.wav_ms);
    c.change(m);
    folder.write_manifest(folder.sidecar(1, kFinalizedSuffix), m);
    auto recovered = recover_shutdown_captures(folder.recordings(), db.conn(), clock_);
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(*recovered, c.recovered ? 1u : 0u);
    // The quarantined name still contains "processing" because the sidecar had been claimed when
    // it was rejected. The text <uuid> stands in for the random part, which could not be compared.
    EXPECT_EQ(folder.recovery_names(), c.recovered ? std::vector<std::string>{}
                                                   : std::vector<std::string>{RecordingsFolder::stem(1) +
                                                                              ".recovery.processing.json.invalid-<uuid>"});
    EXPECT_TRUE(fs::exists(folder.wav(1)));
  }
}

TEST_F(ShutdownRecoveryTest, ASidecarWithAnUnknownKeyIsQuarantined) {
  testing::write_bytes(folder_.wav(1), testing::complete_wav(8000, 1000));
  std::string text = json_write_shutdown_recovery_manifest(RecordingsFolder::manifest(1, kFinalized));
  // Inserts before the last character, the closing brace, so the text remains valid JSON and only
  // the unknown key can cause the rejection.
  text.insert(text.size() - 1, R"(,"note":"x")");
  testing::write_text(folder_.sidecar(1, kFinalizedSuffix), text);
  auto recovered = recover();
  ASSERT_TRUE(recovered.has_value());
  EXPECT_EQ(*recovered, 0u);
  EXPECT_EQ(folder_.recovery_names(),
            std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.processing.json.invalid-<uuid>"});
  EXPECT_EQ(count("notes"), "0");
}

TEST_F(ShutdownRecoveryTest, NothingIsRecoveredTwice) {
  folder_.finished_recording(1);
  // An error turns into 99, a count that no test expects, so it fails the assertion like a wrong
  // number would.
  ASSERT_EQ(recover().value_or(99), 1u);
  // The sidecar comes back, as when deleting it failed after the commit.
  folder_.write_manifest(folder_.sidecar(1, kFinalizedSuffix), RecordingsFolder::manifest(1, kFinalized));
  // The rows already exist, so this run counts nothing, yet it still removes the sidecar instead
  // of quarantining it.
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_TRUE(folder_.recovery_names().empty());
  EXPECT_EQ(count("notes"), "1");
  EXPECT_EQ(count("recordings"), "1");
}

TEST_F(ShutdownRecoveryTest, ARecordingOfAnotherOwnerAtThePathIsNotTouched) {
  folder_.finished_recording(1);
  // The odd values 5 and 7 make any overwrite of the existing row visible, as the real recording
  // has 1000 and 16044.
  ASSERT_TRUE(db::RecordingRepository().create(db_.conn(), folder_.wav(1).string(), "auth:issuer:other", 5, 7));
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_EQ(db_.rows("SELECT owner_key, duration_ms, file_size_bytes FROM recordings"),
            std::vector<std::string>{"auth:issuer:other|5|7"});
  EXPECT_EQ(count("notes"), "0");
  // Kept under an invalid name, not deleted: the capture is not stored, and its sidecar still
  // tells whose it was.
  EXPECT_EQ(folder_.recovery_names(),
            std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.processing.json.invalid-<uuid>"});
}

TEST_F(ShutdownRecoveryTest, AnIncompleteEarlierChainIsCompleted) {
  folder_.finished_recording(1);
  // A recording row of the same owner but without a note, as if storing had stopped halfway.
  ASSERT_TRUE(
      db::RecordingRepository().create(db_.conn(), folder_.wav(1).string(), "auth:issuer:subject", 1000, 16044));
  ASSERT_EQ(recover().value_or(99), 1u);
  EXPECT_EQ(pending_notes().size(), 1u);
  // The bare row is left alone and a full new chain is added beside it, so the path now has two
  // recording rows but just one note.
  EXPECT_EQ(count("recordings"), "2");
}

TEST_F(ShutdownRecoveryTest, ADatabaseFailurePutsTheSidecarBackForTheNextStart) {
  folder_.finished_recording(1);
  // Without this table the note cannot be linked to its recording, so the store fails.
  // pending_notes cannot be used afterwards, because its join needs the table too.
  ASSERT_TRUE(db_.conn().execute_script("DROP TABLE note_recordings").has_value());
  auto recovered = recover();
  ASSERT_TRUE(recovered.has_value()) << recovered.error().to_string();
  // A capture that cannot be stored does not fail the run; it is merely not counted.
  EXPECT_EQ(*recovered, 0u);
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json"});
  EXPECT_EQ(count("recordings"), "0") << "the pending capture is stored whole or not at all";
}

TEST_F(ShutdownRecoveryTest, AWavThatVanishedOnlyCostsItsSidecar) {
  folder_.write_manifest(folder_.sidecar(1, kFinalizedSuffix), RecordingsFolder::manifest(1, kFinalized));
  // With no audio left there is nothing to recover later, so the sidecar is deleted and not
  // quarantined.
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_TRUE(folder_.recovery_names().empty());
}

TEST_F(ShutdownRecoveryTest, AClaimReturnsAfter300SecondsAndIsRecoveredInTheSameRun) {
  folder_.finished_recording(1);
  const time::Timestamp claimed_at = at("2026-01-16T11:00:00Z");
  // The claim is taken under a clock of its own, an hour before the fixture's, so its age can be
  // set exactly.
  ManualClock claim_clock(claimed_at);
  auto claim = claim_recovery_manifest(folder_.sidecar(1, kFinalizedSuffix), claim_clock);
  // The outer check is for an error, the inner one for whether the claim was won.
  ASSERT_TRUE(claim.has_value() && claim->has_value());

  // One millisecond short of the limit the claim still counts as held, and its sidecar is left as
  // it is.
  clock_.set(claimed_at + std::chrono::seconds(299) + std::chrono::milliseconds(999));
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.processing.json"});

  // At exactly 300 seconds the claim has expired; the same call returns the sidecar to the queue
  // and recovers it.
  clock_.set(claimed_at + std::chrono::seconds(300));
  ASSERT_EQ(recover().value_or(99), 1u);
  EXPECT_TRUE(folder_.recovery_names().empty());
}

TEST_F(ShutdownRecoveryTest, ASidecarIsClaimedOnlyOnce) {
  folder_.finished_recording(1);
  auto first = claim_recovery_manifest(folder_.sidecar(1, kFinalizedSuffix), clock_);
  auto second = claim_recovery_manifest(folder_.sidecar(1, kFinalizedSuffix), clock_);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(*first, folder_.sidecar(1, kClaimSuffix));
  // Losing the claim is an ordinary outcome, reported as a success without a path, not as an
  // error.
  EXPECT_EQ(*second, std::nullopt);
  release_recovery_claim(**first);
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json"});
}

// The modification time of `p`, for ages measured against the test's clock.
time::Timestamp modified(const fs::path& p) {
  std::error_code ec;
  auto status = file_status(p, true, ec);
  EXPECT_TRUE(status.has_value());
  // The expectation above has already failed the test when there is no status; the default time
  // only gives the caller something to go on with.
  return status ? status->modified : time::Timestamp{};
}

TEST_F(ShutdownRecoveryTest, ATemporaryIsPublishedOnceItHasRestedTwoSeconds) {
  testing::write_bytes(folder_.wav(1), testing::complete_wav(8000, 1000));
  const fs::path temporary = folder_.sidecar(1, kTemporarySuffix);
  folder_.write_manifest(temporary, RecordingsFolder::manifest(1, kFinalized));
  // The file's time comes from the file system and not from the manual clock, so the clock is
  // moved to match the file.
  const time::Timestamp written = modified(temporary);

  clock_.set(written + std::chrono::milliseconds(1999));
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json.tmp"});

  // The limit is inclusive: at 2000 ms the temporary is published and then recovered within the
  // same run.
  clock_.set(written + std::chrono::seconds(2));
  ASSERT_EQ(recover().value_or(99), 1u);
  EXPECT_TRUE(folder_.recovery_names().empty());
}

TEST_F(ShutdownRecoveryTest, StaleTemporariesBesideAnExistingSidecar) {
  struct Case {
    const char* name;
    bool identical;
    std::vector<std::string> names_after;
  };
  const std::string stem = RecordingsFolder::stem(1);
  const Case cases[] = {
      {"identical_is_deleted", true, {stem + ".recovery.json"}},
      {"different_is_quarantined", false, {stem + ".recovery.json", stem + ".recovery.json.tmp.invalid-<uuid>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingsFolder folder;
    folder.finished_recording(1);
    ShutdownRecoveryManifest m = RecordingsFolder::manifest(1, kFinalized);
    // The manifest stays well formed but its content now differs from the published sidecar, so
    // deleting it could lose information.
    if (!c.identical) m.source = "dictation";
    folder.write_manifest(folder.sidecar(1, kTemporarySuffix), m);
    clock_.set(modified(folder.sidecar(1, kTemporarySuffix)) + std::chrono::seconds(5));
    // Calls this one step directly; a full recovery would go on to consume the published sidecar,
    // whose survival is checked next.
    ASSERT_TRUE(restore_stale_recovery_temps(folder.recovery(), clock_).has_value());
    EXPECT_EQ(folder.recovery_names(), c.names_after);
  }
}

TEST_F(ShutdownRecoveryTest, AnIncompleteTemporaryStaysWhereItIs) {
  testing::write_bytes(folder_.wav(1), testing::complete_wav(8000, 1000));
  testing::write_text(folder_.sidecar(1, kTemporarySuffix), R"({"version":2,"sta)");
  // Five seconds is past the two-second rest, so age is not what keeps the cut-off file in place.
  // It is neither published nor quarantined.
  clock_.set(modified(folder_.sidecar(1, kTemporarySuffix)) + std::chrono::seconds(5));
  ASSERT_EQ(recover().value_or(99), 0u);
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json.tmp"});
}

TEST_F(ShutdownRecoveryTest, RecoversSeveralRecordingsInPathOrder) {
  // Written in reverse, so ids that follow the path order show that recovery sorts and does not
  // follow creation order.
  for (int n = 3; n >= 1; --n) folder_.finished_recording(n, 500);
  ASSERT_EQ(recover().value_or(99), 3u);
  EXPECT_EQ(db_.rows("SELECT file_path FROM recordings ORDER BY id"),
            (std::vector<std::string>{folder_.wav(1).string(), folder_.wav(2).string(), folder_.wav(3).string()}));
}

}  // namespace
}  // namespace orlix::audio
