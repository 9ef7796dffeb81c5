/*
 * Checks what promote_inflight_recoveries does with the sidecars and WAV files that dead captures
 * leave. Each test lays out a recordings folder, runs one promotion under a manual clock and
 * compares the names left in the recovery folder and the state of the audio. A usable pair ends as
 * a repaired WAV with a finalized sidecar, a capture without audio is removed, and a sidecar that
 * can't be relied on is renamed as invalid while its WAV stays. A sidecar locked by its capture is
 * not touched.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "orlix/audio/durable_io.h"
#include "orlix/audio/recovery/inflight_promotion.h"
#include "orlix/audio/unique_fd.h"
#include "recovery_fixture.h"

namespace orlix::audio {
namespace {

using testing::at;
using testing::ManualClock;
using testing::RecordingsFolder;

namespace fs = std::filesystem;

constexpr auto kInFlight = RecoveryManifestState::InFlight;
constexpr auto kFinalized = RecoveryManifestState::Finalized;

class InflightPromotionTest : public ::testing::Test {
 protected:
  // Passes the manual clock, so the outcome doesn't depend on when the test is run.
  Status promote() { return promote_inflight_recoveries(folder_.recordings(), folder_.recovery(), clock_); }
  void inflight(int n, const ShutdownRecoveryManifest& m) const {
    folder_.write_manifest(folder_.sidecar(n, kInFlightSuffix), m);
  }

  RecordingsFolder folder_;
  ManualClock clock_{at("2026-01-16T12:00:00Z")};
};

// The payload has one byte too many, as when a capture dies in the middle of a sample. The repair
// cuts 16001 bytes to 16000, which are 8000 mono frames, or 1000 ms at 8000 Hz.
TEST_F(InflightPromotionTest, RepairsTheWavAndPublishesAFinalizedSidecar) {
  inflight(1, RecordingsFolder::manifest(1, kInFlight));
  testing::write_bytes(folder_.wav(1), testing::wav_bytes(8000, 0, 16001));
  ASSERT_TRUE(promote().has_value());

  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json"});
  auto published = json_read_shutdown_recovery_manifest(testing::read_text(folder_.sidecar(1, kFinalizedSuffix)));
  ASSERT_TRUE(published.has_value());
  // Apart from the state, only the duration and the file size may differ from the in-flight
  // manifest. Comparing the whole struct catches any other field that is changed or lost.
  ShutdownRecoveryManifest expected = RecordingsFolder::manifest(1, kFinalized);
  expected.duration_ms = 1000;
  expected.file_size_bytes = 44 + 16000;
  EXPECT_EQ(*published, expected);
  EXPECT_EQ(fs::file_size(folder_.wav(1)), 44u + 16000);
}

// The line is drawn at audio that might matter: a bare header is deleted, but even one payload
// byte keeps the WAV and quarantines the sidecar.
TEST_F(InflightPromotionTest, OutcomesForWhatDeadCapturesLeave) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> wav;  // none: no WAV file
    // Edits an otherwise valid manifest, so each case differs from a good one in a single way. A
    // plain function pointer is enough because the lambdas capture nothing.
    void (*change)(ShutdownRecoveryManifest&);
    std::vector<std::string> recovery_after;       // names in .recovery, quarantine UUIDs as <uuid>
    bool wav_kept;
  };
  const std::string inflight = RecordingsFolder::stem(1) + ".recovery.inflight.json";
  const Case cases[] = {
      {"header_only_wav_is_discarded_with_its_sidecar", testing::wav_bytes(8000, 0, 0),
       [](ShutdownRecoveryManifest&) {}, {}, false},
      {"missing_wav_only_costs_the_sidecar", std::nullopt, [](ShutdownRecoveryManifest&) {}, {}, false},
      {"one_payload_byte_is_quarantined", testing::wav_bytes(8000, 0, 1), [](ShutdownRecoveryManifest&) {},
       {inflight + ".invalid-<uuid>"}, true},
      {"stereo_wav_is_quarantined", testing::wav_bytes(8000, 0, 400, 2), [](ShutdownRecoveryManifest&) {},
       {inflight + ".invalid-<uuid>"}, true},
      {"in_flight_sidecar_saying_finalized", testing::wav_bytes(8000, 0, 400),
       [](ShutdownRecoveryManifest& m) { m.state = kFinalized; }, {inflight + ".invalid-<uuid>"}, true},
      {"blank_owner", testing::wav_bytes(8000, 0, 400), [](ShutdownRecoveryManifest& m) { m.owner_key = "  "; },
       {inflight + ".invalid-<uuid>"}, true},
      {"wav_name_with_a_folder", testing::wav_bytes(8000, 0, 400),
       [](ShutdownRecoveryManifest& m) { m.audio_file_name = "../" + m.audio_file_name; },
       {inflight + ".invalid-<uuid>"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that what one case leaves can't show up in the next.
    RecordingsFolder folder;
    ShutdownRecoveryManifest m = RecordingsFolder::manifest(1, kInFlight);
    c.change(m);
    folder.write_manifest(folder.sidecar(1, kInFlightSuffix), m);
    if (c.wav) testing::write_bytes(folder.wav(1), *c.wav);
    ASSERT_TRUE(promote_inflight_recoveries(folder.recordings(), folder.recovery(), clock_).has_value());
    EXPECT_EQ(folder.recovery_names(), c.recovery_after);
    EXPECT_EQ(fs::exists(folder.wav(1)), c.wav_kept);
    if (c.wav_kept) {
      // Quarantine must not repair or shorten the audio, so the bytes are compared and not just
      // the size.
      EXPECT_EQ(testing::read_bytes(folder.wav(1)), *c.wav);
    }
  }
}

// Sidecar 1 is empty and sidecar 2 breaks off inside a string, as after a crash while writing.
// Both have a WAV with audio, so neither may simply be deleted.
TEST_F(InflightPromotionTest, AnEmptyOrUnreadableSidecarIsQuarantined) {
  testing::write_text(folder_.sidecar(1, kInFlightSuffix), "");
  testing::write_text(folder_.sidecar(2, kInFlightSuffix), R"({"version":2,"state":"inFl)");
  testing::write_bytes(folder_.wav(1), testing::wav_bytes(8000, 0, 400));
  testing::write_bytes(folder_.wav(2), testing::wav_bytes(8000, 0, 400));
  ASSERT_TRUE(promote().has_value());
  EXPECT_EQ(folder_.recovery_names(),
            (std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.inflight.json.invalid-<uuid>",
                                      RecordingsFolder::stem(2) + ".recovery.inflight.json.invalid-<uuid>"}));
}

TEST_F(InflightPromotionTest, ALockedSidecarBelongsToARunningCaptureAndIsLeftAlone) {
  inflight(1, RecordingsFolder::manifest(1, kInFlight));
  // 401 bytes is an odd payload that promotion would trim, so unchanged bytes prove that the WAV
  // was left alone.
  const auto wav = testing::wav_bytes(8000, 0, 401);
  testing::write_bytes(folder_.wav(1), wav);
  // The holder stays open until the test ends, so the lock is still held while promotion runs.
  UniqueFd holder(::open(folder_.sidecar(1, kInFlightSuffix).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_FALSE(lock_exclusive(holder.get(), true));
  ASSERT_TRUE(promote().has_value());
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.inflight.json"});
  EXPECT_EQ(testing::read_bytes(folder_.wav(1)), wav);
}

// Both sidecars exist, as after a crash between publishing the finalized one and removing the
// in-flight one. Running again must only finish the removal.
TEST_F(InflightPromotionTest, CompletesAPromotionInterruptedAfterPublishing) {
  inflight(1, RecordingsFolder::manifest(1, kInFlight));
  testing::write_bytes(folder_.wav(1), testing::wav_bytes(8000, 0, 16000));
  ShutdownRecoveryManifest earlier = RecordingsFolder::manifest(1, kFinalized);
  folder_.write_manifest(folder_.sidecar(1, kFinalizedSuffix), earlier);
  ASSERT_TRUE(promote().has_value());
  EXPECT_EQ(folder_.recovery_names(), std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.json"});
  // Compares the text with the earlier manifest, so a sidecar published anew with freshly measured
  // values would be noticed.
  EXPECT_EQ(testing::read_text(folder_.sidecar(1, kFinalizedSuffix)), json_write_shutdown_recovery_manifest(earlier));
}

// The stems match but the owners differ, so this is not a half-finished promotion. The published
// sidecar keeps its place, and the in-flight one is set aside instead of deleted or merged.
TEST_F(InflightPromotionTest, AFinalizedSidecarOfAnotherOwnerQuarantinesTheInFlightOne) {
  inflight(1, RecordingsFolder::manifest(1, kInFlight));
  testing::write_bytes(folder_.wav(1), testing::wav_bytes(8000, 0, 16000));
  ShutdownRecoveryManifest other = RecordingsFolder::manifest(1, kFinalized);
  other.owner_key = "auth:issuer:someone-else";
  folder_.write_manifest(folder_.sidecar(1, kFinalizedSuffix), other);
  ASSERT_TRUE(promote().has_value());
  EXPECT_EQ(folder_.recovery_names(),
            (std::vector<std::string>{RecordingsFolder::stem(1) + ".recovery.inflight.json.invalid-<uuid>",
                                      RecordingsFolder::stem(1) + ".recovery.json"}));
}

}  // namespace
}  // namespace orlix::audio
