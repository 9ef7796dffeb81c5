// The agent's daily interaction logs: one Markdown file per local date ("2025-03-01.md") in the logs folder,
// appended after each interaction, read back by day, deleted after the retention period and rewritten to
// forget a note.
//   agent::DataLifecycleManager logs(layout.logs_dir, /*retention_days=*/30, time::system_clock());
//   logs.log_interaction("note_processing", input, output, {});
//   auto days = logs.get_recent_logs(3);   // {"# 2025-03-01\n<that day's file>", ...}, today first
// An entry reads "\n## HH:MM:SS - {agent}\n**Input:** {input}\n**Output:** {output}\n**Actions:** [\"a\", \"b\"]\n";
// date and time come from one reading of the clock, in the process's time zone (TZ). Input and output are
// written verbatim; actions quoted with escapes.
// Blocking file work. One process-wide mutex serialises the appends, reads, clean-ups and redactions of every
// manager, so that a redaction's rewrite cannot lose an entry appended meanwhile. The clock must outlive the
// manager.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"

namespace orlix::agent {

struct CleanupResult {
  std::uint32_t deleted_count = 0;
  std::uint64_t bytes_freed = 0;
  std::vector<std::string> errors;  // one text per entry that could not be read or removed
  friend bool operator==(const CleanupResult&, const CleanupResult&) = default;
};

struct LifecycleError {
  enum class Kind {
    ReadDirectory,  // "Failed to read directory {path}: {message}"
    DeleteFile,     // "Failed to delete file {path}: {message}"
    WriteFile,      // "Failed to write file {path}: {message}"
    Database,       // "Database error: {message}"
  };
  Kind kind = Kind::WriteFile;
  std::filesystem::path path;
  std::string message;  // the operating system's error text
  std::string to_string() const;
  friend bool operator==(const LifecycleError&, const LifecycleError&) = default;
};

// Most days read back or kept: ten years. Larger requests are cut to it, so no date is computed outside the
// calendar.
inline constexpr std::uint32_t kMaxLogDays = 3650;

struct Done {};

class DataLifecycleManager {
 public:
  // `retention_days` 0 turns the clean-up off.
  DataLifecycleManager(std::filesystem::path logs_dir, std::uint32_t retention_days, const time::Clock& clock)
      : logs_dir_(std::move(logs_dir)), retention_days_(retention_days), clock_(clock) {}

  // Appends one entry to today's file, creating the folder and the file as needed. WriteFile on failure.
  Expected<Done, LifecycleError> log_interaction(std::string_view agent, std::string_view input,
                                                 std::string_view output, std::span<const std::string> actions) const;

  // "# {date}\n{content}" for each of the last `days` local dates (at most kMaxLogDays) that has a file, today
  // first. A missing folder gives nothing; a file that cannot be read as UTF-8 text is skipped with a warning.
  std::vector<std::string> get_recent_logs(std::uint32_t days) const;

  // Deletes the ".md" files whose name sorts before the local date `retention_days` ago (so that date's file
  // and later ones stay). Nothing when the retention is 0, the folder is missing or the cutoff lies before the
  // calendar's start. ReadDirectory when the folder cannot be listed; other failures are collected.
  Expected<CleanupResult, LifecycleError> cleanup_logs() const;

  // Replaces "note_id:{id}" and "note_{id}" by "[REDACTED]" in every ".md" file, except where the id runs on
  // into more digits (redacting note 7 keeps "note_70"). A changed file is written to a temporary file and
  // renamed over the old one; unchanged files are not touched. Returns the number of files rewritten; stops
  // at the first file that cannot be written (WriteFile). 0 without a folder.
  Expected<std::uint32_t, LifecycleError> redact_note_from_logs(std::int64_t note_id) const;

  const std::filesystem::path& logs_dir() const { return logs_dir_; }
  std::uint32_t retention_days() const { return retention_days_; }

 private:
  std::filesystem::path logs_dir_;
  std::uint32_t retention_days_;
  const time::Clock& clock_;
};

// `text` with every occurrence of "note_id:{id}" and "note_{id}" that no further digit follows replaced by
// "[REDACTED]", the first form first.
std::string redact_note_mentions(std::string_view text, std::int64_t note_id);

}  // namespace orlix::agent
