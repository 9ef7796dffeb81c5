// Keeps the log lines written while a LogCapture is alive. The process-wide sink is installed on first use
// and stays; lines go to the newest capture only.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orlix/core/log.h"

namespace orlix::shell::testing {

struct LogLine {
  log::Level level;
  std::string message;
  friend bool operator==(const LogLine&, const LogLine&) = default;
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
    if (current() == this) current() = nullptr;
  }
  std::vector<LogLine> lines() const {
    std::lock_guard lock(mu());
    return lines_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& l : lines()) out.push_back(l.message);
    return out;
  }

 private:
  class Sink : public log::Sink {
   public:
    void write(log::Level level, std::string_view, std::string_view message) override {
      std::lock_guard lock(mu());
      if (current() != nullptr) current()->lines_.push_back({level, std::string(message)});
    }
  };
  static void install_once() {
    static const bool installed = [] {
      auto filter = log::Filter::parse("trace");
      return log::install(*filter, std::make_unique<Sink>());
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

}  // namespace orlix::shell::testing
