/*
 * Follows the sidecar file that accompanies a recording, from the locked in-flight form made at
 * the start, through discard, release or publication as a finalized manifest, to its deletion once
 * the result is acknowledged. The lease ties the file to its lock, so the tests check both what is
 * on disk and whether another open file could lock it. The last tests cover the file helpers by
 * themselves: renaming without overwriting, setting invalid sidecars aside, and finding the WAV
 * that belongs to a sidecar.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "audio_test_support.h"
#include "orlix/audio/durable_io.h"
#include "orlix/audio/recording_result.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/recovery/recovery_manifest.h"

namespace orlix::audio {
namespace {

using testing::at;
using testing::read_text;
using testing::TempDir;

namespace fs = std::filesystem;

constexpr const char* kWav = "recording_20260116_031502_004211_000000000000002a.wav";
// Must stay equal to kWav without its extension, since the expected sidecar names are built from
// it.
constexpr const char* kStem = "recording_20260116_031502_004211_000000000000002a";

RecoveryContext context() { return {"auth:issuer:subject", "voice-note", at("2026-01-16T03:15:02.123Z")}; }

// Whether another open file can take the lock now (it is given back at once).
bool lockable(const fs::path& p) {
  // A fresh open is needed: the question is whether a different open file gets the lock, not the
  // one the lease holds. Closing it on return gives the lock back.
  UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be opened also answers false, so false means "locked" only where the file
  // is known to exist.
  if (!fd) return false;
  // The lock call returns an error, so an empty result means the lock was obtained.
  return !lock_exclusive(fd.get(), false);
}

TEST(CaptureRecoveryLeaseTest, BeginWritesALockedPrivateInFlightSidecar) {
  TempDir tmp;
  const fs::path wav = tmp / kWav;
  auto lease = begin_capture_recovery(wav, context());
  ASSERT_TRUE(lease.has_value()) << lease.error().to_string();
  const fs::path inflight = tmp.path() / ".recovery" / (std::string(kStem) + ".recovery.inflight.json");
  EXPECT_EQ(lease->inflight_path(), inflight);
  EXPECT_TRUE(lease->holds_file());
  EXPECT_EQ(testing::mode_of(tmp.path() / ".recovery"), 0700u);
  EXPECT_EQ(testing::mode_of(inflight), 0600u);
  // The comparison is byte for byte, so field order and spacing count as well. Duration and size
  // are zero because the sidecar is written before any audio exists.
  EXPECT_EQ(read_text(inflight),
            std::string(R"({"version":2,"state":"inFlight","ownerKey":"auth:issuer:subject","source":"voice-note",)") +
                R"("audioFileName":")" + kWav +
                R"(","durationMs":0,"fileSizeBytes":0,"capturedAt":"2026-01-16T03:15:02.123Z"})");
  EXPECT_FALSE(lockable(inflight));
  { CaptureRecoveryLease dropped = std::move(*lease); }
  EXPECT_TRUE(lockable(inflight)) << "dropping the lease ends the lock";
  EXPECT_TRUE(fs::exists(inflight)) << "and deletes nothing";
}

TEST(CaptureRecoveryLeaseTest, RefusesWhatCannotBeRecovered) {
  TempDir tmp;
  struct Case {
    fs::path wav;
    const char* error;
  };
  // The name must start with `recording_` and end in lowercase `.wav`; the second case fails on
  // the extension's case alone. The third has a good name but no folder in which to place
  // `.recovery`.
  const Case cases[] = {
      {tmp / "capture.wav", "IO error: Prepared audio path has an invalid filename"},
      {tmp / "recording_x.WAV", "IO error: Prepared audio path has an invalid filename"},
      {"recording_x.wav", "IO error: Prepared audio path has no parent directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wav.string());
    auto lease = begin_capture_recovery(c.wav, context());
    ASSERT_FALSE(lease.has_value());
    EXPECT_EQ(lease.error().to_string(), c.error);
  }
  // A refusal comes before anything is created, so not even the folder is left behind.
  EXPECT_FALSE(fs::exists(tmp / ".recovery"));
}

TEST(CaptureRecoveryLeaseTest, AnExistingInFlightSidecarFailsTheStart) {
  TempDir tmp;
  auto first = begin_capture_recovery(tmp / kWav, context());
  ASSERT_TRUE(first.has_value());
  // The first lease is still alive here, but the refusal comes from creating the file, not from
  // locking it: the name alone is enough to block a second start.
  auto second = begin_capture_recovery(tmp / kWav, context());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(), "IO error: Failed to create in-flight recovery manifest: File exists (os error 17)");
}

TEST(CaptureRecoveryLeaseTest, DiscardDeletesTheSidecarAndReleaseKeepsItUnlocked) {
  TempDir tmp;
  auto discarded = begin_capture_recovery(tmp / kWav, context());
  ASSERT_TRUE(discarded.has_value());
  const fs::path discarded_path = discarded->inflight_path();
  discard_capture_recovery(std::move(*discarded));
  EXPECT_FALSE(fs::exists(discarded_path));

  testing::write_text(tmp / kWav, "audio");
  // The same name can be used again because the discard removed its sidecar. A WAV that already
  // exists does not stop the start, and releasing the lease leaves its content alone.
  auto released = begin_capture_recovery(tmp / kWav, context());
  ASSERT_TRUE(released.has_value());
  const fs::path released_path = released->inflight_path();
  release_capture_recovery(std::move(*released));
  EXPECT_TRUE(fs::exists(released_path));
  EXPECT_TRUE(lockable(released_path));
  EXPECT_EQ(read_text(tmp / kWav), "audio");
}

TEST(CaptureRecoveryLeaseTest, StopPublishesTheFinalizedSidecarAndRetiresTheLease) {
  TempDir tmp;
  const fs::path wav = tmp / kWav;
  auto lease = begin_capture_recovery(wav, context());
  ASSERT_TRUE(lease.has_value());
  testing::write_bytes(wav, testing::complete_wav(16000, 250));

  // Only the path and the duration are passed in; the manifest's owner and capture time must come
  // from the lease.
  auto sidecar = write_shutdown_recovery_manifest({wav, 250}, *lease);
  ASSERT_TRUE(sidecar.has_value()) << sidecar.error().to_string();
  EXPECT_EQ(*sidecar, tmp.path() / ".recovery" / (std::string(kStem) + ".recovery.json"));
  EXPECT_FALSE(lease->holds_file());
  EXPECT_FALSE(fs::exists(lease->inflight_path()));
  EXPECT_EQ(testing::mode_of(*sidecar), 0600u);
  auto manifest = json_read_shutdown_recovery_manifest(read_text(*sidecar));
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->state, RecoveryManifestState::Finalized);
  EXPECT_EQ(manifest->duration_ms, 250u);
  // 250 ms at 16000 Hz is 4000 samples of two bytes, so 8000 bytes follow the 44-byte header.
  EXPECT_EQ(manifest->file_size_bytes, 44u + 8000);
  EXPECT_EQ(manifest->owner_key, "auth:issuer:subject");
  EXPECT_EQ(manifest->captured_at, at("2026-01-16T03:15:02.123Z"));
  // The complete listing also shows that no temporary or in-flight file remains beside the
  // published one.
  EXPECT_EQ(testing::names_in(tmp.path() / ".recovery"), std::vector<std::string>{std::string(kStem) + ".recovery.json"});

  // Acknowledging needs no lease, just the path stored in the result. It deletes the sidecar, and
  // a file already gone or a result without a path counts as success.
  RecordingResultDto result{.wav_path = wav.string(), .recovery_manifest_path = sidecar->string()};
  EXPECT_TRUE(result.acknowledge_persisted().has_value());
  EXPECT_FALSE(fs::exists(*sidecar));
  EXPECT_TRUE(result.acknowledge_persisted().has_value()) << "acknowledging twice is harmless";
  EXPECT_TRUE(RecordingResultDto{}.acknowledge_persisted().has_value());
}

TEST(CaptureRecoveryLeaseTest, AFailedPublishLeavesTheLeaseUntouched) {
  TempDir tmp;
  const fs::path wav = tmp / kWav;
  auto lease = begin_capture_recovery(wav, context());
  ASSERT_TRUE(lease.has_value());
  testing::write_bytes(wav, testing::complete_wav(16000, 100));
  const fs::path target = tmp.path() / ".recovery" / (std::string(kStem) + ".recovery.json");
  // Occupies the final name, so that publishing fails at its last step, after the new manifest has
  // been written under its temporary name.
  testing::write_text(target, "older");

  auto sidecar = write_shutdown_recovery_manifest({wav, 100}, *lease);
  ASSERT_FALSE(sidecar.has_value());
  EXPECT_EQ(sidecar.error().to_string(), "IO error: Failed to publish recovery manifest: File exists (os error 17)");
  EXPECT_EQ(read_text(target), "older");
  EXPECT_TRUE(fs::exists(tmp.path() / ".recovery" / (std::string(kStem) + ".recovery.json.tmp")));
  // The lease is retired only after a successful publish; here it keeps its file and its lock, so
  // the recording still has an in-flight sidecar.
  EXPECT_TRUE(lease->holds_file());
  EXPECT_FALSE(lockable(lease->inflight_path()));
}

TEST(CaptureRecoveryLeaseTest, StopRefusesAWavThatIsNotTheLeasedOne) {
  TempDir tmp;
  auto lease = begin_capture_recovery(tmp / kWav, context());
  ASSERT_TRUE(lease.has_value());
  // Neither WAV exists on disk, yet the error is the mismatch, so the path is compared with the
  // lease before a missing file can matter.
  auto sidecar = write_shutdown_recovery_manifest({tmp / "recording_other.wav", 1}, *lease);
  ASSERT_FALSE(sidecar.has_value());
  EXPECT_EQ(sidecar.error().to_string(), "IO error: Finalized WAV does not match its in-flight recovery lease");
  EXPECT_TRUE(lease->holds_file());
}

TEST(RecoveryFilesTest, RenameNoReplaceNeverOverwrites) {
  TempDir tmp;
  testing::write_text(tmp / "a", "a");
  testing::write_text(tmp / "b", "b");
  EXPECT_EQ(rename_no_replace(tmp / "a", tmp / "b"), std::errc::file_exists);
  EXPECT_EQ(read_text(tmp / "b"), "b");
  // An empty error means success. That this rename works also shows the refused one left `a` in
  // place.
  EXPECT_FALSE(rename_no_replace(tmp / "a", tmp / "c"));
  EXPECT_FALSE(fs::exists(tmp / "a"));
  EXPECT_EQ(read_text(tmp / "c"), "a");
}

TEST(RecoveryFilesTest, QuarantineRenamesAsideWithAVersion7Uuid) {
  TempDir tmp;
  testing::write_text(tmp / "recording_x.recovery.json", "junk");
  // The file is renamed within its own folder, so the single name found there is the old one plus
  // a suffix, and the content is not deleted.
  quarantine_invalid_recovery(tmp / "recording_x.recovery.json");
  const auto names = testing::names_in(tmp.path());
  ASSERT_EQ(names.size(), 1u);
  const std::string prefix = "recording_x.recovery.json.invalid-";
  ASSERT_EQ(names[0].substr(0, prefix.size()), prefix);
  const std::string uuid = names[0].substr(prefix.size());
  ASSERT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid[8], '-');
  EXPECT_EQ(uuid[14], '7') << uuid;
  // In the 36-character form, index 14 holds the version digit and index 19 starts the fourth
  // group, whose top two bits are the variant 10, giving 8, 9, a or b.
  EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
}

TEST(RecoveryFilesTest, PairsSidecarsWithTheirWav) {
  const fs::path r = "/data/orlix/audio";
  struct Case {
    const char* sidecar;
    std::optional<fs::path> wav;
  };
  // Finalized, processing and temporary sidecars lead to a WAV one folder up, while an in-flight
  // one gives none. The stem must begin with the whole `recording_` prefix, though nothing need
  // follow it, and a backslash in it is refused. No files are needed, as the paths here are only
  // names.
  const Case cases[] = {
      {"recording_a.recovery.json", r / "recording_a.wav"},
      {"recording_a.recovery.processing.json", r / "recording_a.wav"},
      {"recording_a.recovery.json.tmp", r / "recording_a.wav"},
      {"recording_a.recovery.inflight.json", std::nullopt},
      {"recording_.recovery.json", r / "recording_.wav"},
      {"recordin.recovery.json", std::nullopt},
      {"capture_a.recovery.json", std::nullopt},
      {"recording_a\\b.recovery.json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sidecar);
    EXPECT_EQ(paired_recovery_audio_path(r, r / ".recovery" / c.sidecar), c.wav);
  }
}

}  // namespace
}  // namespace orlix::audio
