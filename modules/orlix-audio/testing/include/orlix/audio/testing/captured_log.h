// Every log line of the test process, kept in memory so a test can check what was logged. The log facade
// takes one sink per process, so all tests of a binary share this one: the first call installs it (every
// target, every level) and later calls return the same recorder. Tests take a mark() first and look only at
// what came after it, since threads of earlier tests may still be logging.
//   const auto mark = captured_log().mark();
//   ... code under test ...
//   EXPECT_TRUE(captured_log().contains_since(mark, "INFO Recording started"));
// Safe from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "orlix/core/log.h"

namespace orlix::audio::testing {

struct CapturedLine {
  log::Level level;
  std::string target;
  std::string message;
  // "INFO message": the level in upper case, a space, the message.
  std::string text() const {
    std::string level_name = log::to_string(level);
    for (char& c : level_name) c = static_cast<char>(c - 'a' + 'A');
    return level_name + " " + message;
  }
};

class CapturedLog final : public log::Sink {
 public:
  void write(log::Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mu_);
    lines_.push_back({level, std::string(target), std::string(message)});
  }

  // Whether this recorder is the process's sink (false when another sink was installed first).
  bool installed() const { return installed_; }
  std::size_t mark() const {
    std::lock_guard lock(mu_);
    return lines_.size();
  }
  // The lines logged after `mark` whose target starts with `target_prefix`.
  std::vector<CapturedLine> since(std::size_t mark, std::string_view target_prefix = "") const {
    std::lock_guard lock(mu_);
    std::vector<CapturedLine> out;
    for (std::size_t i = mark; i < lines_.size(); ++i) {
      if (lines_[i].target.rfind(target_prefix, 0) == 0) out.push_back(lines_[i]);
    }
    return out;
  }
  // The "LEVEL message" texts after `mark` of targets starting with `target_prefix`.
  std::vector<std::string> texts_since(std::size_t mark, std::string_view target_prefix = "") const {
    std::vector<std::string> out;
    for (const auto& line : since(mark, target_prefix)) out.push_back(line.text());
    return out;
  }
  // Whether a line after `mark` reads exactly `text` ("LEVEL message").
  bool contains_since(std::size_t mark, std::string_view text, std::string_view target_prefix = "") const {
    for (const auto& t : texts_since(mark, target_prefix)) {
      if (t == text) return true;
    }
    return false;
  }

 private:
  friend CapturedLog& captured_log();
  bool installed_ = false;
  mutable std::mutex mu_;
  std::vector<CapturedLine> lines_;  // guarded by mu_
};

inline CapturedLog& captured_log() {
  static CapturedLog* const recorder = [] {
    auto owned = std::make_unique<CapturedLog>();
    CapturedLog* raw = owned.get();
    auto filter = log::Filter::parse("trace");
    const bool installed = filter && log::install(std::move(*filter), std::move(owned));
    if (!installed) {
      // The sink stays unused; keep it alive so the reference stays valid.
      raw = new CapturedLog();
    }
    raw->installed_ = installed;
    return raw;
  }();
  return *recorder;
}

}  // namespace orlix::audio::testing
