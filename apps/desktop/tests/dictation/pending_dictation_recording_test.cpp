// A dictation whose text was not produced, kept as a pending capture: its rows and metadata, the size of a
// missing file, a refused store, an account switch in between, and the retry queue transcribing it later.
#include "dictation/pending_dictation_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/testing/fake_audio_service.h"
#include "capture/capture_app_test.h"

namespace orlix::testing {
namespace {

// Sets up a one-second recording with its recovery sidecar on disk, saves it as a pending
// dictation, then checks the database rows, events, log and files left behind. The save takes two
// owners that can differ: the key the rows are stored under, and the context the fence holds when
// the event is to be delivered. The account switch test relies on that split.
class PendingDictationRecordingTest : public CaptureAppTest {
 public:
  PendingDictationRecordingTest() {
    with_live_transcription_ = false;
    std::filesystem::create_directories(dir_);
    // 16000 samples at 16000 Hz last one second, which is the duration_ms of 1000 set by hand
    // below.
    app::testing::write_test_wav(wav_, std::vector<std::int16_t>(16000, 700), 16000);
    // The temporary stream closes at the end of the statement, so the sidecar is on disk before a
    // test saves.
    std::ofstream(sidecar_) << "{}";
    recording_.wav_path = wav_.string();
    recording_.recovery_manifest_path = sidecar_.string();
    recording_.duration_ms = 1000;
    recording_.captured_at = *time::parse_rfc3339("2026-07-19T08:00:00Z");
  }

  // The context current at the time of the call, so a fence built from it lets the event through.
  app::CaptureOwnerContext signed_in() { return state().capture().current_capture_owner_context(); }
  void save(std::string_view owner_key, const app::CaptureOwnerContext& fence_owner) {
    const app::CaptureDeliveryFence fence(fence_owner, app().handle.state, app().fakes.events);
    dictation::save_pending_dictation_recording(state(), owner_key, recording_, fence);
  }
  std::string notes() { return text("SELECT COUNT(*) FROM notes"); }

  // In the recordings folder, where the retry queue reads audio.
  std::filesystem::path dir_ = state().recordings_dir();
  // This path and the sidecar's are built from dir_, so they must stay declared after it; the
  // constructor body then writes to both.
  std::filesystem::path wav_ = dir_ / "20260719_080000_000000.wav";
  std::filesystem::path sidecar_ = dir_ / "20260719_080000_000000.wav.recovery.json";
  audio::RecordingResultDto recording_;
};

TEST_F(PendingDictationRecordingTest, StoresThePendingChainAnnouncesItAndRemovesTheSidecar) {
  // Read before the save, so the stored size is compared with the file as it was handed over.
  const auto size = std::filesystem::file_size(wav_);
  save("local:default", signed_in());
  const std::string id = text("SELECT MAX(id) FROM notes");
  // Joining the columns with || checks them in one comparison; a NULL in one of them would make
  // the whole result NULL and fail it. The metadata is compared as text, so its key order counts
  // too.
  EXPECT_EQ(text("SELECT metadata || '|' || title || '|' || processing_status || '|' || owner_key FROM notes "
                 "WHERE id = " + id),
            R"({"pendingTranscription":true,"source":"dictation"}|Pending transcription...|pending|local:default)");
  // Going through note_recordings also proves the link between note and recording. created_at is
  // the capture time, with the Z written as +00:00.
  EXPECT_EQ(text("SELECT r.file_path || '|' || r.duration_ms || '|' || r.file_size_bytes || '|' || r.created_at "
                 "FROM note_recordings l JOIN recordings r ON r.id = l.recording_id WHERE l.note_id = " + id),
            fmt::format("{}|1000|{}|2026-07-19T08:00:00+00:00", wav_.string(), size));
  EXPECT_EQ(events_of({"transcription-pending"}), std::vector<std::string>{"transcription-pending:" + id});
  EXPECT_TRUE(logged("Dictation recording saved to offline queue (note_id=" + id + ")"));
  EXPECT_FALSE(std::filesystem::exists(sidecar_));
  // Only the sidecar goes; the retry queue still needs the audio.
  EXPECT_TRUE(std::filesystem::exists(wav_));
}

TEST_F(PendingDictationRecordingTest, AMissingWavIsStoredWithSizeZero) {
  std::filesystem::remove(wav_);
  save("local:default", signed_in());
  EXPECT_EQ(text("SELECT file_size_bytes FROM recordings"), "0");
  EXPECT_EQ(notes(), "1");
}

TEST_F(PendingDictationRecordingTest, ARefusedStoreOnlyWarnsAndKeepsTheSidecar) {
  save("  ", signed_in());  // the repository refuses a blank owner
  EXPECT_EQ(notes(), "0");
  // Neither row is left behind, so a refused save leaves no recording without its note.
  EXPECT_EQ(text("SELECT COUNT(*) FROM recordings"), "0");
  EXPECT_EQ(logged_count("Failed to save complete dictation chain for offline queue"), 1U);
  EXPECT_TRUE(logs_.has("Failed to save complete dictation chain for offline queue")) << "the error is not logged";
  EXPECT_TRUE(events_of({"transcription-pending"}).empty());
  EXPECT_TRUE(std::filesystem::exists(sidecar_));
}

TEST_F(PendingDictationRecordingTest, AfterAnAccountSwitchItIsStoredForTheDictationsOwnerWithoutAnEvent) {
  // This context differs from the app's current one, so the fence holds back the event while the
  // rows still go to the earlier owner.
  const app::CaptureOwnerContext earlier{.owner_key = "clerk:user_old", .session_generation = 7};
  save(earlier.owner_key, earlier);
  EXPECT_EQ(text("SELECT owner_key FROM notes") + "|" + text("SELECT owner_key FROM recordings"),
            "clerk:user_old|clerk:user_old");
  EXPECT_TRUE(events_of({"transcription-pending"}).empty());
  EXPECT_TRUE(logged("Suppressed capture event after account switch"));
  // The sidecar's removal follows the successful store, not the delivery of the event.
  EXPECT_FALSE(std::filesystem::exists(sidecar_));
}

TEST_F(PendingDictationRecordingTest, TheRetryQueueTranscribesItLater) {
  save("local:default", signed_in());
  const std::string id = text("SELECT MAX(id) FROM notes");
  EXPECT_EQ(call("retry_pending_transcriptions"), "ok:1");
  // The inner join gives a row only if the note's transcription_id points at a stored
  // transcription, so the link is checked along with the text.
  EXPECT_EQ(text("SELECT t.text || '|' || n.processing_status FROM notes n JOIN transcriptions t ON "
                 "t.id = n.transcription_id WHERE n.id = " + id),
            "Hello world.|completed");
}

}  // namespace
}  // namespace orlix::testing
