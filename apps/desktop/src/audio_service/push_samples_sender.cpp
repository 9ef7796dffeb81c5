/*
 * Claims the whole drop count before each send, ships it with the chunk and puts it back when the
 * send fails, so concurrent pushes never report the same loss twice.
 */
#include "audio_service/push_samples_sender.h"

#include <limits>

namespace orlix::audio_service {

namespace {

// Comparing with max - amount keeps the test itself from wrapping: at max - 5, adding 10 gives
// max. A failed exchange reloads current, so next is computed afresh.
void add_saturating(std::atomic<std::uint64_t>& counter, std::uint64_t amount) {
  std::uint64_t current = counter.load();
  std::uint64_t next;
  do {
    next = current > std::numeric_limits<std::uint64_t>::max() - amount ? std::numeric_limits<std::uint64_t>::max()
                                                                          : current + amount;
  } while (!counter.compare_exchange_weak(current, next));
}

}  // namespace

PushOutcome PushSamplesSender::push(std::vector<std::int16_t> samples) {
  const std::uint64_t len = samples.size();
  if (samples.size() > kMaxPushSamples) {
    add_saturating(*dropped_pending_, len);
    return PushOutcome::Rejected;
  }
  const std::uint64_t pending = dropped_pending_->exchange(0);
  ExternalPcmChunk chunk{std::move(samples), pending};
  switch (tx_.try_send(chunk)) {
    case audio::SendResult::Sent: return PushOutcome::Accepted;
    case audio::SendResult::Closed: add_saturating(*dropped_pending_, pending); return PushOutcome::Closed;
    case audio::SendResult::Full:
      // Added, not stored, since other threads may have counted drops after the exchange: pending
      // 100 and a chunk of 320 put back 420.
      add_saturating(*dropped_pending_, pending > std::numeric_limits<std::uint64_t>::max() - len
                                            ? std::numeric_limits<std::uint64_t>::max()
                                            : pending + len);
      return PushOutcome::Rejected;
  }
  return PushOutcome::Closed;
}

}  // namespace orlix::audio_service
