// The engine's slot for the one active durable writer of its recording. The audio thread starts a writer
// through it when a capture starts, takes it back to finalize at stop, and cancels it when a capture is
// discarded. At most one writer is registered at a time. The lock is held only to look at or replace the
// slot; finishing always happens after it is released.
//   auto input = slot.begin(std::move(prepared), format);   // the input goes to the capture callback
//   auto writer = slot.take();  auto report = std::move(*writer).finish(DurableWriterEnd::Finalize);
#pragma once

#include <mutex>
#include <optional>

#include "orlix/audio/engine/durable_writer.h"

namespace orlix::audio {

class DurableWriterSlot {
 public:
  // Starts a writer on the reservation (start_durable_writer and its errors) and registers it. When one is
  // registered already, the new writer is cancelled (its file deleted) and the call fails with Audio
  // "A durable recording writer is already active"; the registered one is untouched.
  Result<DurableWriterInput> begin(PreparedRecording prepared, WavFormat format, DurableWriterOptions options = {});
  // Removes the registered writer and hands it over; Audio "No durable recording writer is active" when empty.
  Result<ActiveDurableWriter> take();
  // Finishes the registered writer, if any, with Cancel. Empty: success. The writer's error is returned as is;
  // a report saying the file was finalized gives Audio "Cancelled durable writer unexpectedly finalized its WAV".
  Status cancel();
  bool is_active() const;

 private:
  mutable std::mutex mu_;
  std::optional<ActiveDurableWriter> writer_;  // guarded by mu_
};

}  // namespace orlix::audio
