/*
 * Reserves a uniquely named, empty recording file and removes it again if nobody uses it.
 * prepare_recording creates the directory, builds names from the time and a process-wide counter,
 * and returns a PreparedRecording that owns the path and the open descriptor. While it holds that
 * descriptor, destroying it or assigning over it unlinks the file.
 */
#include "orlix/audio/engine/recording_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "engine/engine_log.h"
#include "orlix/audio/durable_io.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"

namespace orlix::audio {

namespace {

// Atomic, so concurrent preparations draw different numbers. It restarts at 0 with each process,
// which is why the exclusive create is still needed to detect a taken name.
std::atomic<std::uint64_t> g_recording_name_sequence{0};

}  // namespace

PreparedRecording& PreparedRecording::operator=(PreparedRecording&& other) noexcept {
  if (this != &other) {
    // The old reservation has to go while path_ still names it. The self-assignment check above
    // keeps an object from deleting its own file.
    discard_unused();
    path_ = std::move(other.path_);
    file_ = std::move(other.file_);
  }
  return *this;
}

PreparedRecording::~PreparedRecording() { discard_unused(); }

void PreparedRecording::discard_unused() {
  // An open descriptor marks the reservation as unused; without one, the file on disk is left
  // alone.
  if (!file_) return;
  // A file that is already gone is the wanted outcome, so ENOENT is not logged.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    log::warn(kEngineLogTarget, "Failed to remove unused recording reservation recording_path={} error={}",
              path_.string(), os_error_text(last_os_error()));
  }
  file_.reset();
}

// Fields are zero-padded to a fixed width, so for four-digit years names sort by time and then by
// sequence. 1500 microseconds past the second prints as 001500, and sequence 26 as
// 000000000000001a. Rounding down with floor keeps the microseconds from going negative for times
// before the epoch.
std::string recording_file_name(time::Timestamp at, std::uint64_t sequence) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(at);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at - seconds).count();
  const auto day = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{seconds - day};
  return fmt::format("recording_{:04}{:02}{:02}_{:02}{:02}{:02}_{:06}_{:016x}.wav", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count(), micros, sequence);
}

// Reads the counter without advancing it; another thread may draw this number before the caller
// acts on it.
std::uint64_t next_recording_name_sequence() { return g_recording_name_sequence.load(); }

Result<PreparedRecording> prepare_recording(const std::filesystem::path& output_dir, const time::Clock& clock) {
  if (auto ec = create_private_directory(output_dir, std::filesystem::perms::owner_all)) {
    return error::Error::io_message(fmt::format("Failed to create output directory: {}", os_error_text(ec)));
  }
  // Read once, so retries share one timestamp and differ only in their sequence number.
  const time::Timestamp now = clock.now();
  for (int attempt = 0; attempt < kMaxRecordingNameAttempts; ++attempt) {
    const std::uint64_t sequence = g_recording_name_sequence.fetch_add(1);
    std::filesystem::path path = output_dir / recording_file_name(now, sequence);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      const std::error_code ec = last_os_error();
      // Only a taken name is worth another attempt; other failures, such as a missing permission,
      // would recur with the next name.
      if (ec == std::errc::file_exists) continue;
      return error::Error::io_message(
          fmt::format("Failed to create WAV file {}: {}", text::quoted(path), os_error_text(ec)));
    }
    // Syncing the directory makes the new entry itself durable, so the name is on disk before the
    // reservation is handed out.
    if (auto ec = sync_directory(output_dir)) {
      // An empty file that nobody will ever write is only clutter for the recovery scan.
      fd.reset();
      ::unlink(path.c_str());
      return error::Error::io_message(fmt::format("Failed to persist recording directory {}: {}",
                                                  text::quoted(output_dir), os_error_text(ec)));
    }
    return PreparedRecording(std::move(path), std::move(fd));
  }
  return error::Error::io_message(
      fmt::format("Failed to allocate a unique recording filename after {} attempts", kMaxRecordingNameAttempts));
}

}  // namespace orlix::audio
