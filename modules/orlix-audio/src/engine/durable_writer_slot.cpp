/*
 * Keeps at most one running durable writer in an optional guarded by a mutex. A successful begin
 * fills it, and whichever of take or cancel locks first empties it. Starting and finishing a
 * writer both happen with the mutex released, so neither holds up is_active.
 */
#include "orlix/audio/engine/durable_writer_slot.h"

namespace orlix::audio {

Result<DurableWriterInput> DurableWriterSlot::begin(PreparedRecording prepared, WavFormat format,
                                                    DurableWriterOptions options) {
  auto started = start_durable_writer(std::move(prepared), format, std::move(options));
  if (!started) return std::move(started).error();
  std::unique_lock lock(mu_);
  if (writer_) {
    lock.unlock();
    // The writer already in the slot stays untouched. The newcomer is cancelled here, its input
    // destroyed before finish is called, and its finish result is dropped in favour of the error
    // below.
    ActiveDurableWriter extra = std::move(started->writer);
    { DurableWriterInput unused = std::move(started->input); }
    (void)std::move(extra).finish(DurableWriterEnd::Cancel);
    return error::Error::audio("A durable recording writer is already active");
  }
  writer_.emplace(std::move(started->writer));
  return std::move(started->input);
}

Result<ActiveDurableWriter> DurableWriterSlot::take() {
  std::lock_guard lock(mu_);
  if (!writer_) return error::Error::audio("No durable recording writer is active");
  ActiveDurableWriter writer = std::move(*writer_);
  // Moving out of an optional leaves it engaged, so without this reset is_active would stay true
  // and begin would keep refusing.
  writer_.reset();
  return writer;
}

Status DurableWriterSlot::cancel() {
  std::optional<ActiveDurableWriter> writer;
  {
    std::lock_guard lock(mu_);
    if (!writer_) return ok();
    writer.emplace(std::move(*writer_));
    writer_.reset();
  }
  auto report = std::move(*writer).finish(DurableWriterEnd::Cancel);
  if (!report) return std::move(report).error();
  if (report->finalized) return error::Error::audio("Cancelled durable writer unexpectedly finalized its WAV");
  return ok();
}

bool DurableWriterSlot::is_active() const {
  std::lock_guard lock(mu_);
  return writer_.has_value();
}

}  // namespace orlix::audio
