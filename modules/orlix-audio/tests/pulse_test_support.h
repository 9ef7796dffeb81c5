// Helpers of the tests against the private sound server: collecting what a callback delivers, waiting for it,
// distinct test patterns, and finding a pattern inside a recording.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlix::audio::testing {

// Samples appended from the I/O thread, read from the test thread.
class SampleCollector {
 public:
  void append(const void* bytes, std::size_t byte_count) {
    std::lock_guard lock(mutex_);
    const std::size_t count = byte_count / sizeof(std::int16_t);
    const std::size_t at = samples_.size();
    samples_.resize(at + count);
    std::memcpy(samples_.data() + at, bytes, count * sizeof(std::int16_t));
    ++blocks_;
    changed_.notify_all();
  }
  void note_error(const std::string& message) {
    std::lock_guard lock(mutex_);
    errors_.push_back(message);
    changed_.notify_all();
  }
  // Waits (at most `limit`) until `done` holds for the samples collected so far.
  template <class Pred>
  bool wait_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(samples_, errors_); });
  }
  std::vector<std::int16_t> samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  std::vector<std::string> errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
  }
  std::size_t blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::int16_t> samples_;
  std::vector<std::string> errors_;
  std::size_t blocks_ = 0;
};

// A pattern no silence or tone produces by chance: a counter stepping by an odd amount, never zero.
inline std::vector<std::int16_t> counting_pattern(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>((((i * 7919) % 60001) - 30000) | 1);
  return samples;
}

inline bool contains(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace orlix::audio::testing
