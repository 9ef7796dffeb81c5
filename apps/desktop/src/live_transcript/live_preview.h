// The live preview of a manager and the session sequence that says whose preview it is. Each start takes the
// next sequence number and every take moves it on, so that a session that lost the slot can no longer publish:
// its sequence number is no longer the current one. Shared by handle between a manager and its sessions' tasks;
// the preview channel closes once all of them are gone.
//   auto preview = std::make_shared<LivePreview>();
//   const auto seq = preview->next_sequence();           // a start
//   preview->publish_if_current(seq, "hello");            // a session's task
//   auto last = preview->supersede();                     // a take: "hello", the watchers see ""
// Safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "contracts/watch.h"

namespace orlix::live_transcript {

class LivePreview {
 public:
  LivePreview();

  // Moves the sequence on by one and returns the new value.
  std::uint64_t next_sequence();
  std::uint64_t sequence() const;
  bool is_current(std::uint64_t sequence) const { return this->sequence() == sequence; }

  // Replaces the preview with `text` and wakes the watchers, only while `sequence` is current. The check and
  // the publication are one step, so a session cannot publish after a take has cleared the preview.
  bool publish_if_current(std::uint64_t sequence, std::string text);
  // Publishes an empty preview.
  void clear();
  // Moves the sequence on (older sessions stop publishing), publishes an empty preview and returns the one it
  // replaced.
  std::string supersede();

  // The preview now.
  std::string current() const;
  // A clone of the manager's own receiver, which has seen only the initial empty preview: a watcher that starts
  // late is woken at once for a preview published before it started.
  contracts::WatchReceiver<std::string> subscribe() const;

 private:
  mutable std::mutex mu_;
  std::uint64_t sequence_ = 0;  // guarded by mu_
  contracts::WatchSender<std::string> tx_;
  contracts::WatchReceiver<std::string> rx_;
};

}  // namespace orlix::live_transcript
