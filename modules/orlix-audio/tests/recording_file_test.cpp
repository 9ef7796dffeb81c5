/*
 * Checks how a recording file is reserved: its name is built from the time and a sequence number,
 * an empty private file is created under it, and names already taken are passed over. A
 * reservation owns its file and deletes it when dropped, unless the file was taken out first.
 * Several tests read the next sequence number and predict names from it, which works because
 * reading does not advance it and nothing else in the process reserves meanwhile. The manual clock
 * holds the time still, so only the sequence tells names apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "audio_test_support.h"
#include "orlix/audio/engine/recording_file.h"

namespace orlix::audio {
namespace {

using testing::at;
using testing::ManualClock;
using testing::TempDir;

TEST(RecordingFileTest, NamesCarryUtcMicrosecondsAndTheSequenceInHex) {
  struct Case {
    const char* when;
    std::uint64_t sequence;
    const char* name;
  };
  // In the second case 04:15:02 at +01:00 becomes 03:15:02 UTC, and 004211999 nanoseconds are cut
  // to 004211 microseconds, not rounded up. 42 is 2a in hex, padded to 16 digits, which the
  // largest 64-bit value fills exactly.
  const Case cases[] = {
      {"2026-01-16T03:15:02.004211Z", 42, "recording_20260116_031502_004211_000000000000002a.wav"},
      {"2026-01-16T04:15:02.004211999+01:00", 0, "recording_20260116_031502_004211_0000000000000000.wav"},
      {"1999-12-31T23:59:59Z", 0xFFFFFFFFFFFFFFFFu, "recording_19991231_235959_000000_ffffffffffffffff.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(recording_file_name(at(c.when), c.sequence), c.name);
  }
}

TEST(RecordingFileTest, ReservesAPrivateEmptyFileInAPrivateFolder) {
  TempDir tmp;
  // Neither of the two levels exists yet, so the reservation has to create both.
  const auto dir = tmp / "orlix/audio";
  auto prepared = prepare_recording(dir);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().to_string();
  EXPECT_TRUE(prepared->holds_file());
  EXPECT_EQ(prepared->path().parent_path(), dir);
  EXPECT_EQ(std::filesystem::file_size(prepared->path()), 0u);
  // Only the owner may read or write the recording, and only the owner may enter its folder.
  EXPECT_EQ(testing::mode_of(prepared->path()), 0600u);
  EXPECT_EQ(testing::mode_of(dir), 0700u);
}

TEST(RecordingFileTest, ReservationsOfOneMicrosecondGetDistinctNamesAndSequencesNeverRepeat) {
  TempDir tmp;
  ManualClock clock(at("2026-01-16T03:15:02.004211Z"));
  std::set<std::string> names;
  const std::uint64_t first = next_recording_name_sequence();
  // Keeps the reservations alive through the loop; a dropped one would delete its file.
  std::vector<PreparedRecording> kept;
  for (int i = 0; i < 5; ++i) {
    auto prepared = prepare_recording(tmp.path(), clock);
    ASSERT_TRUE(prepared.has_value());
    names.insert(prepared->path().filename().string());
    kept.push_back(std::move(*prepared));
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(next_recording_name_sequence(), first + 5);
}

TEST(RecordingFileTest, AnExistingNameCostsOneAttempt) {
  TempDir tmp;
  ManualClock clock(at("2026-01-16T03:15:02.004211Z"));
  const std::uint64_t next = next_recording_name_sequence();
  // Occupies exactly the name that the next reservation tries first.
  testing::write_text(tmp / recording_file_name(clock.now(), next), "taken");
  auto prepared = prepare_recording(tmp.path(), clock);
  ASSERT_TRUE(prepared.has_value());
  EXPECT_EQ(prepared->path().filename(), recording_file_name(clock.now(), next + 1));
  // The file that was in the way must keep its content, so a taken name is never opened for
  // overwriting.
  EXPECT_EQ(testing::read_text(tmp / recording_file_name(clock.now(), next)), "taken");
}

TEST(RecordingFileTest, GivesUpAfter1024ExistingNames) {
  TempDir tmp;
  ManualClock clock(at("2026-01-16T03:15:02.004211Z"));
  const std::uint64_t next = next_recording_name_sequence();
  // Takes the names from next to next + 1023, one for each attempt allowed.
  for (std::uint64_t i = 0; i < 1024; ++i) testing::write_text(tmp / recording_file_name(clock.now(), next + i), "");
  auto prepared = prepare_recording(tmp.path(), clock);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().to_string(),
            "IO error: Failed to allocate a unique recording filename after 1024 attempts");
  // Failed attempts use up their numbers too, so a later reservation starts at next + 1024, past
  // the taken names.
  EXPECT_EQ(next_recording_name_sequence(), next + 1024);
}

TEST(RecordingFileTest, AnUnusedReservationLeavesNoFileBehind) {
  TempDir tmp;
  std::filesystem::path path;
  {
    auto prepared = prepare_recording(tmp.path());
    ASSERT_TRUE(prepared.has_value());
    // Copied out, since the reservation is gone when the file is looked for after the block.
    path = prepared->path();
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RecordingFileTest, AReservationWhoseFileWasTakenKeepsTheFile) {
  TempDir tmp;
  std::filesystem::path path;
  {
    auto prepared = prepare_recording(tmp.path());
    ASSERT_TRUE(prepared.has_value());
    path = prepared->path();
    // Taking the descriptor ends the reservation's duty to delete. When the block ends the
    // descriptor is closed, but the file stays.
    UniqueFd taken = prepared->take_file();
    EXPECT_TRUE(taken.valid());
  }
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(RecordingFileTest, AFolderThatCannotBeCreatedFails) {
  TempDir tmp;
  // A plain file stands where a parent folder is needed, which makes creating the folder fail with
  // ENOTDIR, number 20 on Linux.
  testing::write_text(tmp / "file", "");
  auto prepared = prepare_recording(tmp / "file/audio");
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().to_string(), "IO error: Failed to create output directory: Not a directory (os error 20)");
}

}  // namespace
}  // namespace orlix::audio
