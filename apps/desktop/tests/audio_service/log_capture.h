// Keeps the log lines written while a LogCapture is alive. The process-wide sink is installed on first use
// and stays; lines go to the newest capture only.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orlix/core/log.h"

namespace orlix::audio_service::testing {

// A process-wide log sink hands lines to whichever capture current() points to, and the query
// methods filter a copy of what that capture has stored. One static mutex guards both the pointer
// and the stored lines, so other threads may log while a test reads. When a newer capture ends,
// the pointer becomes null; it does not go back to an older one.
struct LogLine {
  log::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  LogCapture() {
    install_once();
    std::lock_guard lock(mu());
    current() = this;
  }
  ~LogCapture() {
    std::lock_guard lock(mu());
    // A capture that has been replaced must leave the pointer alone, or its end would cut off the
    // newer one.
    if (current() == this) current() = nullptr;
  }
  std::vector<LogLine> lines() const {
    std::lock_guard lock(mu());
    return lines_;
  }
  // The messages of `target`, in order.
  std::vector<std::string> messages(std::string_view target = "orlix_desktop::audio_service") const {
    std::vector<std::string> out;
    for (const auto& l : lines()) {
      if (l.target == target) out.push_back(l.message);
    }
    return out;
  }
  std::size_t count(std::string_view message) const {
    const auto all = messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
  }
  bool has(std::string_view message) const { return count(message) > 0; }

 private:
  class Sink : public log::Sink {
   public:
    void write(log::Level level, std::string_view target, std::string_view message) override {
      std::lock_guard lock(mu());
      if (current() != nullptr) current()->lines_.push_back({level, std::string(target), std::string(message)});
    }
  };
  static void install_once() {
    // The static initializer runs once even with several threads, and a failed installation is not
    // tried again.
    static const bool installed = [] {
      auto filter = log::Filter::parse("info");
      return filter && log::install(*filter, std::make_unique<Sink>());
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
  std::vector<LogLine> lines_;
};

}  // namespace orlix::audio_service::testing
