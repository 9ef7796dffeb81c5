// Keeps the log lines written while a LogCapture is alive, optionally only those of targets that start with a
// prefix. The log facade takes one sink per process, so the sink is installed on first use (every level) and
// stays; lines go to the newest capture only.
//   LogCapture logs("orlix_desktop::audio_service");
//   ... code under test ...
//   EXPECT_EQ(logs.count("Recording paused"), 1u);
//   EXPECT_TRUE(logs.has_starting_with("Recording stopped duration_ms="));
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/log.h"

namespace orlix::log::testing {

struct LogLine {
  Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  explicit LogCapture(std::string target_prefix = "") : target_prefix_(std::move(target_prefix)) {
    install_once();
    std::lock_guard lock(mu());
    current() = this;
  }
  ~LogCapture() {
    std::lock_guard lock(mu());
    if (current() == this) current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const {
    std::lock_guard lock(mu());
    return lines_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& l : lines()) out.push_back(l.message);
    return out;
  }
  std::size_t count(std::string_view message) const {
    const auto all = messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
  }
  bool has(std::string_view message) const { return count(message) > 0; }
  // Lines whose message starts with `start` (for lines that end in changing fields).
  std::size_t count_starting_with(std::string_view start) const {
    std::size_t n = 0;
    for (const auto& m : messages()) n += m.starts_with(start);
    return n;
  }
  bool has_starting_with(std::string_view start) const { return count_starting_with(start) > 0; }
  // Lines whose message holds `text` anywhere (for lines with a prefix of changing fields).
  std::size_t count_containing(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& m : messages()) n += m.find(text) != std::string::npos;
    return n;
  }

 private:
  class CaptureSink : public Sink {
   public:
    void write(Level level, std::string_view target, std::string_view message) override {
      std::lock_guard lock(mu());
      LogCapture* capture = current();
      if (capture == nullptr || target.substr(0, capture->target_prefix_.size()) != capture->target_prefix_) return;
      capture->lines_.push_back({level, std::string(target), std::string(message)});
    }
  };
  static void install_once() {
    static const bool installed = [] {
      auto filter = Filter::parse("trace");
      return filter && install(*filter, std::make_unique<CaptureSink>());
    }();
    (void)installed;
  }
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static LogCapture*& current() {
    static LogCapture* c = nullptr;
    return c;
  }

  std::string target_prefix_;
  std::vector<LogLine> lines_;  // guarded by mu()
};

}  // namespace orlix::log::testing
