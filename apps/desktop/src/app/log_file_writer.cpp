#include "app/log_file_writer.h"

#include <cerrno>
#include <system_error>

namespace orlix::app {

Result<std::unique_ptr<LogFileWriter>> LogFileWriter::open(const std::filesystem::path& path,
                                                           std::size_t capacity_lines) {
  std::FILE* file = std::fopen(path.c_str(), "abe");
  if (file == nullptr) return error::Error::io(std::error_code(errno, std::generic_category()));
  return std::unique_ptr<LogFileWriter>(new LogFileWriter(file, capacity_lines));
}

LogFileWriter::LogFileWriter(std::FILE* file, std::size_t capacity_lines) : file_(file), capacity_(capacity_lines) {}

LogFileWriter::~LogFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_writer_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::fclose(file_);
}

void LogFileWriter::start() { thread_ = std::thread([this] { run(); }); }

bool LogFileWriter::try_write(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= capacity_) return false;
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

void LogFileWriter::run() {
  std::deque<std::string> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_writer_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    batch.swap(queue_);
    lock.unlock();
    // A failed write loses these lines only; there is nowhere left to report it.
    for (const auto& line : batch) std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    const auto count = batch.size();
    batch.clear();
    lock.lock();
    written_total_ += count;
    written_.notify_all();
  }
}

}  // namespace orlix::app
