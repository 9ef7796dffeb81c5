// A gate that holds a new writer thread before it takes its first command, so that the channel can be filled
// while nothing drains it. Only the tests close it; start_durable_writer passes none.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "orlix/audio/engine/durable_writer.h"

namespace orlix::audio {

class DurableWriterGate {
 public:
  void open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu_);
    opened_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable opened_;
  bool open_ = false;  // guarded by mu_
};

// start_durable_writer whose thread first waits at `gate` (none: it does not wait).
Result<StartedDurableWriter> start_gated_durable_writer(PreparedRecording prepared, WavFormat format,
                                                        DurableWriterOptions options,
                                                        std::shared_ptr<DurableWriterGate> gate);

}  // namespace orlix::audio
