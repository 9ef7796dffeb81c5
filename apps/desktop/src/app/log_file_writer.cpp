#include "app/log_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/private_files.h"

namespace orlix::app {
namespace {

std::FILE* open_for_append(const std::filesystem::path& path, std::error_code& error) {
  const int fd = private_files::open_private_file_for_append(path, error);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    error = std::error_code(errno, std::generic_category());
    ::close(fd);
  }
  return file;
}

// The file's current size, which other processes appending to it may have changed. 0 when unknown.
std::uint64_t size_of(std::FILE* file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// Whether `path` still names the open `file`: another process sharing the log may have rotated it.
bool still_at(std::FILE* file, const std::filesystem::path& path) {
  struct stat open_file {};
  struct stat named {};
  if (::fstat(::fileno(file), &open_file) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

Result<std::unique_ptr<LogFileWriter>> LogFileWriter::open(const std::filesystem::path& path, LogFileLimits limits) {
  std::error_code ec;
  std::FILE* file = open_for_append(path, ec);
  if (file == nullptr) return error::Error::io(ec);
  return std::unique_ptr<LogFileWriter>(new LogFileWriter(path, file, limits));
}

std::filesystem::path LogFileWriter::rotated_path(const std::filesystem::path& path) {
  auto rotated = path;
  rotated += ".1";
  return rotated;
}

LogFileWriter::LogFileWriter(std::filesystem::path path, std::FILE* file, LogFileLimits limits)
    : path_(std::move(path)), file_(file), limits_(limits) {}

LogFileWriter::~LogFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (file_ != nullptr) std::fclose(file_);
}

void LogFileWriter::start() { thread_ = std::thread([this] { run(); }); }

bool LogFileWriter::try_write(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= limits_.queue_lines) return false;
    queue_.push_back(std::move(line));
    ++queued_total_;
  }
  wake_writer_.notify_one();
  return true;
}

void LogFileWriter::flush() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  const auto target = queued_total_;
  written_.wait(lock, [&] { return written_total_ >= target; });
}

void LogFileWriter::reopen() {
  std::error_code ec;
  file_ = open_for_append(path_, ec);
  file_bytes_ = file_ != nullptr ? size_of(file_) : 0;
}

void LogFileWriter::rotate() {
  std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  std::filesystem::rename(path_, rotated_path(path_), ec);
  // When the full file cannot be moved aside it is emptied instead, so that the cap holds either way.
  if (ec) std::filesystem::resize_file(path_, 0, ec);
  reopen();
}

void LogFileWriter::write_batch(const std::deque<std::string>& batch) {
  // Another process (orlix-cli beside the application) may append to the same file, or rotate it.
  if (file_ != nullptr && !still_at(file_, path_)) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (file_ != nullptr) file_bytes_ = size_of(file_);
  for (const auto& line : batch) {
    if (file_ == nullptr) {
      reopen();
    } else if (file_bytes_ > 0 && file_bytes_ + line.size() > limits_.max_file_bytes) {
      rotate();
    }
    // A line that finds no file, or whose write fails, is lost; there is nowhere left to report it.
    if (file_ == nullptr) continue;
    std::fwrite(line.data(), 1, line.size(), file_);
    file_bytes_ += line.size();
  }
  if (file_ != nullptr) std::fflush(file_);
}

void LogFileWriter::run() {
  std::deque<std::string> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_writer_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    batch.swap(queue_);
    lock.unlock();
    write_batch(batch);
    const auto count = batch.size();
    batch.clear();
    lock.lock();
    written_total_ += count;
    written_.notify_all();
  }
}

}  // namespace orlix::app
