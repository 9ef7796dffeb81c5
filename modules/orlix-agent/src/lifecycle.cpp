/*
 * Keeps one Markdown file of interactions per local day and appends to it, reads it back, deletes
 * it after the retention period and blanks mentions of a note. The public operations on the folder
 * take one process-wide mutex first, so a rewrite can't lose an entry appended halfway through it.
 * The clock supplies the instant, and the local date made from it names the file, which is how
 * writing, reading and cleanup agree on what belongs to a day. A missing folder counts as nothing
 * to do, except when writing, which creates it.
 */
#include "orlix/agent/lifecycle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "file_io.h"
#include "orlix/core/error.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"

namespace orlix::agent {
namespace {

constexpr std::string_view kLifecycleLogTarget = "orlix_agent::lifecycle";
constexpr std::int64_t kSecondsPerDay = 86400;

// Serialises every manager's file work in this process.
std::mutex& logs_mutex() {
  // Built on first use, and shared because several managers may point at the same folder. It is
  // not recursive: a method holding it must not call another that locks it.
  static std::mutex mu;
  return mu;
}

std::string describe(const std::error_code& ec) { return error::describe_io_error(ec); }

// The instant `days` whole days before `now`, or nothing when it lies outside the Timestamp's range.
std::optional<time::Timestamp> days_before(time::Timestamp now, std::int64_t days) {
  using std::chrono::nanoseconds;
  const std::int64_t now_seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  // Rounding the present down and the earliest instant up to whole seconds keeps the range check
  // on the strict side, so a result that passes can't fall below the minimum.
  const std::int64_t earliest_seconds =
      std::chrono::ceil<std::chrono::seconds>(time::Timestamp::min()).time_since_epoch().count();
  std::int64_t back_seconds = 0;
  // The product is checked first, because a very large day count would overflow before it could be
  // compared. Seven days give 604800 seconds.
  if (__builtin_mul_overflow(days, kSecondsPerDay, &back_seconds) || now_seconds - earliest_seconds < back_seconds) {
    return std::nullopt;
  }
  return now - std::chrono::seconds(back_seconds);
}

std::string local_date_text(time::Timestamp at) { return time::format_date(time::local_date(at)); }

std::filesystem::path daily_file(const std::filesystem::path& dir, std::string_view date) {
  return dir / (std::string(date) + ".md");
}

std::string actions_text(std::span<const std::string> actions) {
  std::string out = "[";
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) out += ", ";
    out += text::quoted(actions[i]);
  }
  return out + "]";
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error code overload nothing is thrown, and a path that can't be examined counts as
  // absent.
  return std::filesystem::exists(path, ec);
}

// Replaces `needle` by "[REDACTED]" wherever no digit follows it.
std::string replace_unless_digit_follows(std::string_view text, std::string_view needle) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) {
    const std::size_t end = pos + needle.size();
    // A digit means a longer number: for note 5, "note_5." is replaced but "note_51" stays. `from`
    // is left alone here, so the skipped text is copied with the next piece.
    if (end < text.size() && text[end] >= '0' && text[end] <= '9') continue;
    out.append(text.substr(from, pos - from));
    out += "[REDACTED]";
    from = end;
    // The loop searches from pos + 1, so this resumes right behind the replaced text.
    pos = end - 1;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string LifecycleError::to_string() const {
  switch (kind) {
    case Kind::ReadDirectory: return fmt::format("Failed to read directory {}: {}", path.string(), message);
    case Kind::DeleteFile: return fmt::format("Failed to delete file {}: {}", path.string(), message);
    case Kind::WriteFile: return fmt::format("Failed to write file {}: {}", path.string(), message);
    case Kind::Database: return fmt::format("Database error: {}", message);
  }
  return message;
}

std::string redact_note_mentions(std::string_view text, std::int64_t note_id) {
  // Both spellings of a mention are covered, one pass after the other. The marker put in by the
  // first pass holds neither spelling, so the second can't alter it.
  const std::string first = replace_unless_digit_follows(text, fmt::format("note_id:{}", note_id));
  return replace_unless_digit_follows(first, fmt::format("note_{}", note_id));
}

Expected<Done, LifecycleError> DataLifecycleManager::log_interaction(std::string_view agent, std::string_view input,
                                                                     std::string_view output,
                                                                     std::span<const std::string> actions) const {
  // Taken before the clock is read, so that entries from this process are appended in the order in
  // which their times were taken.
  std::lock_guard lock(logs_mutex());
  std::error_code ec;
  std::filesystem::create_directories(logs_dir_, ec);
  if (ec) return LifecycleError{LifecycleError::Kind::WriteFile, logs_dir_, describe(ec)};

  const time::LocalDateTime local = time::to_local(clock_.now());
  // Drops the fraction, so 14:05:09.7 is logged as 14:05:09.
  const time::TimeOfDay whole_second{std::chrono::floor<std::chrono::seconds>(local.time.since_midnight)};
  // The leading newline leaves a blank line between an entry and the one before it. Input and
  // output go in as given, without quoting or escaping.
  const std::string entry = fmt::format("\n## {} - {}\n**Input:** {}\n**Output:** {}\n**Actions:** {}\n",
                                        time::format_time(whole_second), agent, input, output, actions_text(actions));
  const auto file = daily_file(logs_dir_, time::format_date(local.date));
  if (auto failed = file_io::append_to_file(file, entry)) {
    return LifecycleError{LifecycleError::Kind::WriteFile, file, describe(failed)};
  }
  return Done{};
}

std::vector<std::string> DataLifecycleManager::get_recent_logs(std::uint32_t days) const {
  std::lock_guard lock(logs_mutex());
  std::vector<std::string> out;
  if (!path_exists(logs_dir_)) return out;
  const time::Timestamp now = clock_.now();
  const std::uint32_t wanted = std::min(days, kMaxLogDays);
  // Day 0 is today, so the result runs from newest to oldest; days without a file are passed over
  // and add no element.
  for (std::uint32_t i = 0; i < wanted; ++i) {
    const auto instant = days_before(now, i);
    // Going further back can only leave the range again, so the loop ends here.
    if (!instant) break;
    const std::string date = local_date_text(*instant);
    const auto file = daily_file(logs_dir_, date);
    if (!path_exists(file)) continue;
    auto content = file_io::read_whole_file(file);
    // Invalid text is turned into a read failure, so the branch below logs and skips it like a
    // file that couldn't be read.
    if (content && !text::utf8::is_valid(*content)) content = file_io::ReadFailure{"stream did not contain valid UTF-8"};
    if (!content) {
      log::warn(kLifecycleLogTarget, "Failed to read log {}: {}", text::quoted(file), content.error().message);
      continue;
    }
    out.push_back(fmt::format("# {}\n{}", date, *content));
  }
  return out;
}

Expected<CleanupResult, LifecycleError> DataLifecycleManager::cleanup_logs() const {
  std::lock_guard lock(logs_mutex());
  CleanupResult result;
  // Zero means keep everything; without this exit the cutoff would be today and all earlier days
  // would be deleted.
  if (retention_days_ == 0) {
    log::debug(kLifecycleLogTarget, "Retention days is 0, skipping cleanup");
    return result;
  }
  if (!path_exists(logs_dir_)) {
    log::debug(kLifecycleLogTarget, "Log directory {} does not exist, nothing to clean", text::quoted(logs_dir_));
    return result;
  }
  const auto cutoff_instant = days_before(clock_.now(), retention_days_);
  if (!cutoff_instant) {
    log::debug(kLifecycleLogTarget, "Retention of {} days reaches before the calendar, nothing to clean", retention_days_);
    return result;
  }
  // The cutoff day itself is kept: with 7 days of retention on 15 March, the cutoff is 8 March and
  // the newest file deleted is that of 7 March.
  const std::string cutoff = local_date_text(*cutoff_instant);

  std::error_code ec;
  std::filesystem::directory_iterator it(logs_dir_, ec);
  if (ec) return LifecycleError{LifecycleError::Kind::ReadDirectory, logs_dir_, describe(ec)};
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) {
      result.errors.push_back(fmt::format("Failed to read entry: {}", describe(ec)));
      break;
    }
    const auto& path = it->path();
    // The repaired name serves only the comparison; the deletion below uses the path as the folder
    // gave it.
    const std::string name = text::utf8::replace_invalid(path.filename().native());
    if (name.size() < 3 || !name.ends_with(".md")) continue;
    // Compares the name without ".md" as text, which follows the calendar as long as dates are
    // written year first with padded fields. A name starting with a letter sorts after the digits
    // and is kept.
    if (!(std::string_view(name).substr(0, name.size() - 3) < cutoff)) continue;
    struct stat st {};
    // The size must be read before the unlink removes the name. lstat doesn't follow a symbolic
    // link, so the link's own size is counted, and a failed call counts 0 bytes without stopping
    // the deletion.
    const std::uint64_t size = ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (::unlink(path.c_str()) != 0) {
      // One file that can't be deleted doesn't end the cleanup: the failure joins the result and
      // the loop goes on.
      result.errors.push_back(fmt::format("Failed to delete {}: {}", text::quoted(path),
                                          describe(std::error_code(errno, std::system_category()))));
      continue;
    }
    ++result.deleted_count;
    result.bytes_freed += size;
    log::info(kLifecycleLogTarget, "Deleted old log: {}", text::quoted(path));
  }
  log::info(kLifecycleLogTarget, "Log cleanup complete: {} files deleted, {} bytes freed", result.deleted_count,
            result.bytes_freed);
  return result;
}

Expected<std::uint32_t, LifecycleError> DataLifecycleManager::redact_note_from_logs(std::int64_t note_id) const {
  std::lock_guard lock(logs_mutex());
  if (!path_exists(logs_dir_)) return 0u;
  std::error_code ec;
  std::filesystem::directory_iterator it(logs_dir_, ec);
  if (ec) return LifecycleError{LifecycleError::Kind::ReadDirectory, logs_dir_, describe(ec)};
  std::uint32_t rewritten = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& path = it->path();
    if (path.extension() != ".md") continue;
    auto content = file_io::read_whole_file(path);
    if (!content || !text::utf8::is_valid(*content)) continue;
    std::string redacted = redact_note_mentions(*content, note_id);
    // Unchanged files are neither rewritten nor counted, so a second run for the same note returns
    // 0.
    if (redacted == *content) continue;
    auto temporary = path;
    // The temporary file sits beside the original, as the rename needs, and its extension is
    // ".tmp", so the check above passes over it if the iteration meets it.
    temporary += ".tmp";
    if (auto failed = file_io::replace_file(path, temporary, redacted)) {
      // Stops at the first failed write. Files already rewritten stay redacted, and calling again
      // picks up the rest.
      return LifecycleError{LifecycleError::Kind::WriteFile, path, describe(failed.error)};
    }
    ++rewritten;
    log::debug(kLifecycleLogTarget, "Redacted note {} from {}", note_id, text::quoted(path));
  }
  if (rewritten > 0) log::info(kLifecycleLogTarget, "Redacted note {} from {} log files", note_id, rewritten);
  return rewritten;
}

}  // namespace orlix::agent
