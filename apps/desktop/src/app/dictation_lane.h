// The one order of the dictation's control commands: start, stop, toggle and cancel. Each runs as a task of its
// own, so two sent together (a quick double tap, a push-to-talk press heard twice, Escape right behind the
// hotkey) could otherwise act in either order, or both at once on a dictation that is only half made. A command
// takes its place in the lane as its call arrives, on the thread that dispatches it, in the order the calls come
// in; it acts once every command that arrived before it has left, and leaves once its effect is done: a start
// when it has answered, a cancel once the capture has let go, a stop once it has claimed its session (its
// transcription and delivery run outside the lane), a toggle with the road it took. A call dropped before its
// command ran leaves as it goes.
//   auto place = lane->arrive();                        // as the call is dispatched
//   if (!place.wait_for_turn(stop)) ...                 // stopped before its turn came
//   act(); place.leave();                               // the next command acts
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>

namespace orlix::app {

class DictationLane;

// One command's place, from its arrival until leave() or its destruction. Move-only.
class DictationLanePlace {
 public:
  DictationLanePlace() = default;  // none: not in the lane
  DictationLanePlace(DictationLanePlace&& other) noexcept;
  DictationLanePlace& operator=(DictationLanePlace&& other) noexcept;
  DictationLanePlace(const DictationLanePlace&) = delete;
  DictationLanePlace& operator=(const DictationLanePlace&) = delete;
  ~DictationLanePlace() { leave(); }

  // True while it holds a place.
  explicit operator bool() const { return lane_ != nullptr; }
  // True when no command that arrived before this one is still in the lane; true for no place.
  bool has_turn() const;
  // Blocks until has_turn() (true) or until `stop` is requested (false).
  bool wait_for_turn(std::stop_token stop) const { return turn_wait()(std::move(stop)); }
  // The same wait apart from the place, for a thread of its own: it stays sound after the place moved or left.
  std::function<bool(std::stop_token)> turn_wait() const;
  // Leaves the lane; later calls do nothing.
  void leave();

 private:
  friend class DictationLane;
  DictationLanePlace(std::shared_ptr<DictationLane> lane, std::uint64_t number)
      : lane_(std::move(lane)), number_(number) {}

  std::shared_ptr<DictationLane> lane_;
  std::uint64_t number_ = 0;
};

class DictationLane : public std::enable_shared_from_this<DictationLane> {
 public:
  // A place behind every command in the lane now.
  DictationLanePlace arrive();

 private:
  friend class DictationLanePlace;
  // No place that arrived before `number` is in the lane.
  bool first_locked(std::uint64_t number) const { return in_lane_.empty() || *in_lane_.begin() >= number; }
  bool has_turn(std::uint64_t number) const;
  bool wait_for_turn(std::uint64_t number, std::stop_token stop);
  void leave(std::uint64_t number);

  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  std::uint64_t last_number_ = 0;   // guarded by mu_
  std::set<std::uint64_t> in_lane_;  // guarded by mu_
};

}  // namespace orlix::app
