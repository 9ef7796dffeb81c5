// What wakes the audio thread: the queue of commands from the handle and the signal that the capture's chunk
// broadcast has something new. Both sit behind one mutex and one condition variable, so the thread sleeps on
// both at once. The handle's side closes when the thread ends; commands still queued then are destroyed
// unanswered, so their callers learn that the thread is gone.
//   inbox->send(std::move(cmd));                       // false once closed
//   rx.set_waker([inbox] { inbox->signal_chunk(); });  // chunks
//   auto next = inbox->wait(watch_chunks);             // the audio thread
// Safe from any thread; one thread waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>

#include "audio_service/audio_command.h"

namespace orlix::audio_service {

class AudioInbox {
 public:
  // Queues `command`; false, destroying it unanswered, when the thread has ended.
  bool send(AudioCommand command) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return false;
      queue_.push_back(std::move(command));
    }
    ready_.notify_one();
    return true;
  }

  // The chunk broadcast has a new value (or ended). Called on the capture's thread; never blocks for long.
  void signal_chunk() {
    {
      std::lock_guard lock(mu_);
      chunk_signal_ = true;
    }
    ready_.notify_one();
  }

  // What the thread takes next: a command, or (nullopt) a turn to read chunks. Chunks count only while
  // `watch_chunks`; when both are ready either may come first. The chunk signal is cleared before it is
  // handed out, so a value sent after the thread's read wakes it again.
  std::optional<AudioCommand> wait(bool watch_chunks) {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [&] { return !queue_.empty() || (watch_chunks && chunk_signal_); });
    const bool chunk_ready = watch_chunks && chunk_signal_;
    if (!queue_.empty() && !(chunk_ready && coin_(random_) == 1)) {
      AudioCommand next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    chunk_signal_ = false;
    return std::nullopt;
  }

  // Marks that more chunks may be waiting after the thread took one.
  void keep_chunk_turn() {
    std::lock_guard lock(mu_);
    chunk_signal_ = true;
  }

  // Refuses further commands and destroys the queued ones, unanswered, outside the lock.
  void close() {
    std::deque<AudioCommand> dropped;
    {
      std::lock_guard lock(mu_);
      closed_ = true;
      dropped.swap(queue_);
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<AudioCommand> queue_;  // guarded by mu_
  bool chunk_signal_ = false;       // guarded by mu_
  bool closed_ = false;             // guarded by mu_
  std::minstd_rand random_{std::random_device{}()};
  std::uniform_int_distribution<int> coin_{0, 1};
};

}  // namespace orlix::audio_service
