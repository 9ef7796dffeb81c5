// An EventSink that keeps every event it is given, for tests to read back. Can be told to fail, to exercise
// the callers' handling of a shell that cannot deliver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/event_sink.h"

namespace orlix::platform::testing {

struct RecordedEvent {
  std::string name;
  json::Value payload;
  std::string payload_json;  // the payload as it was written, keys in their order
  friend bool operator==(const RecordedEvent& a, const RecordedEvent& b) {
    return a.name == b.name && a.payload == b.payload;
  }
};

class RecordingEventSink : public EventSink {
 public:
  Status emit_json(std::string_view event, std::string_view payload_json) override {
    std::function<void(std::string_view)> hook;
    {
      std::lock_guard lock(mu_);
      hook = on_emit_;
    }
    if (hook) hook(event);
    std::lock_guard lock(mu_);
    ++attempts_;
    if (failing_) {
      arrived_.notify_all();
      return error::Error::external_service("event delivery refused");
    }
    events_.push_back({std::string(event), json::Value::parse(payload_json, nullptr, false), std::string(payload_json)});
    arrived_.notify_all();
    return ok();
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }

  void clear() {
    std::lock_guard lock(mu_);
    events_.clear();
  }

  // Waits until `count` events named `name` (one by default) have been recorded in all; false when `limit`
  // passes first.
  bool wait_for(std::string_view name, std::chrono::milliseconds limit = std::chrono::seconds(30),
                std::size_t count = 1) {
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, limit, [&] {
      std::size_t seen = 0;
      for (const auto& e : events_) seen += e.name == name ? 1 : 0;
      return seen >= count;
    });
  }

  // Runs `hook` with the event's name at each later emit, on the emitting thread and before it is recorded:
  // the test looks at the world while the emitter is in the middle of its work.
  void on_emit(std::function<void(std::string_view)> hook) {
    std::lock_guard lock(mu_);
    on_emit_ = std::move(hook);
  }

  // Every later emit fails (and is not recorded) while `failing` is true; attempts are still counted.
  void set_failing(bool failing) {
    std::lock_guard lock(mu_);
    failing_ = failing;
  }

  std::size_t attempts() const {
    std::lock_guard lock(mu_);
    return attempts_;
  }

  // Waits until at least `count` emits were attempted; false when `limit` passes first. The limit only keeps
  // a broken test from hanging; passing tests never reach it.
  bool wait_for_attempts(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    return arrived_.wait_for(lock, limit, [&] { return attempts_ >= count; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable arrived_;
  std::function<void(std::string_view)> on_emit_;
  std::vector<RecordedEvent> events_;
  std::size_t attempts_ = 0;
  bool failing_ = false;
};

}  // namespace orlix::platform::testing
