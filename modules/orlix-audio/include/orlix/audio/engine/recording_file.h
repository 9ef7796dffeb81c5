// Reserving a uniquely named WAV file in the recordings folder. Names are
// "recording_" + UTC time as "%Y%m%d_%H%M%S_%6f" + "_" + 16 hex digits of a process-wide sequence + ".wav",
// e.g. recording_20260116_031502_004211_000000000000002a.wav; the sequence keeps two reservations of the same
// microsecond apart, and O_EXCL keeps two processes apart.
//   auto prepared = prepare_recording(recordings_dir);     // the empty file exists, 0600, its entry synced
//   if (!prepared) return prepared.error();
//   auto input = slot.begin(std::move(*prepared), format); // see durable_writer_slot.h
// Called on the audio thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orlix/audio/unique_fd.h"
#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"

namespace orlix::audio {

// A reserved, still empty recording file. Destroying it while it still holds its handle means the reservation
// was never used, and the file is removed. Move-only.
class PreparedRecording {
 public:
  PreparedRecording(std::filesystem::path path, UniqueFd file) : path_(std::move(path)), file_(std::move(file)) {}
  PreparedRecording(PreparedRecording&&) noexcept = default;
  PreparedRecording& operator=(PreparedRecording&&) noexcept;
  ~PreparedRecording();

  const std::filesystem::path& path() const { return path_; }
  bool holds_file() const { return file_.valid(); }
  // Moves the write handle out; the file then outlives the reservation.
  UniqueFd take_file() { return std::move(file_); }

 private:
  void discard_unused();

  std::filesystem::path path_;
  UniqueFd file_;
};

inline constexpr int kMaxRecordingNameAttempts = 1024;

// The file name for a capture time and sequence value.
std::string recording_file_name(time::Timestamp at, std::uint64_t sequence);

// Creates `output_dir` (private to the user, 0700) and a new empty file in it, write-only, 0600, never an
// existing one: names that exist are skipped, each costing one sequence value, up to 1024 attempts. Syncs the
// folder so the new entry survives a crash. Errors (IO): "Failed to create output directory: {}",
// "Failed to create WAV file {path:?}: {}", "Failed to allocate a unique recording filename after 1024
// attempts", "Failed to persist recording directory {dir:?}: {}" (the empty file is removed then).
Result<PreparedRecording> prepare_recording(const std::filesystem::path& output_dir,
                                            const time::Clock& clock = time::system_clock());

// The sequence value that the next attempted name will take. Values are handed out by fetch-and-add and never
// repeat within a process.
std::uint64_t next_recording_name_sequence();

}  // namespace orlix::audio
