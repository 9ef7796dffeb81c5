// The dictation starts on their way: calls of start_dictation that have arrived but not yet begun their
// dictation. A quick tap of the hotkey sends the stop right behind its start, and both run as tasks of their
// own, so the stop can look for the dictation before its start has made one; it then waits for the starts
// that arrived before it instead of finding nothing to stop. A start arrives on the thread that dispatches
// it, in the order the calls come in, and is on its way until the start takes its turn on the capture
// coordinator (begun or refused) or until its call ends without having run.
//   auto arrival = arrivals->arrive();                                  // as the call is dispatched
//   if (auto latest = arrivals->latest_on_its_way()) arrivals->wait_until_arrived(*latest, stop);
//   arrival.end();                                                       // the start has taken its turn
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

namespace orlix::app {

class DictationStartArrivals;

// One start on its way, from its arrival until end() or its destruction. Move-only.
class DictationStartArrival {
 public:
  DictationStartArrival() = default;  // none: nothing to end
  DictationStartArrival(DictationStartArrival&& other) noexcept;
  DictationStartArrival& operator=(DictationStartArrival&& other) noexcept;
  DictationStartArrival(const DictationStartArrival&) = delete;
  DictationStartArrival& operator=(const DictationStartArrival&) = delete;
  ~DictationStartArrival() { end(); }

  // The start is no longer on its way; later calls do nothing.
  void end();

 private:
  friend class DictationStartArrivals;
  DictationStartArrival(std::shared_ptr<DictationStartArrivals> arrivals, std::uint64_t number)
      : arrivals_(std::move(arrivals)), number_(number) {}

  std::shared_ptr<DictationStartArrivals> arrivals_;
  std::uint64_t number_ = 0;
};

class DictationStartArrivals : public std::enable_shared_from_this<DictationStartArrivals> {
 public:
  // A start on its way, numbered after every earlier one.
  DictationStartArrival arrive();
  // The number of the latest start still on its way; none when no start is.
  std::optional<std::uint64_t> latest_on_its_way() const;
  // Blocks until no start numbered up to `number` is on its way (true), or until `stop` is requested (false).
  bool wait_until_arrived(std::uint64_t number, std::stop_token stop);

 private:
  friend class DictationStartArrival;
  void end(std::uint64_t number);

  mutable std::mutex mu_;
  std::condition_variable_any changed_;
  std::uint64_t last_number_ = 0;          // guarded by mu_
  std::set<std::uint64_t> on_their_way_;  // guarded by mu_
};

}  // namespace orlix::app
