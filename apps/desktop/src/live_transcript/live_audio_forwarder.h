// The audio side of a live session: waits for the capture's newest frame, resamples it to the 16 kHz the
// providers take, and lets it through the silence gate. Frames published while the sink is busy are never
// seen: only the latest one counts, so a slow connection drops audio instead of falling behind.
//   LiveAudioGate gate;
//   if (auto block = gate.admit(frame, capture_rate_hz)) queue.send(std::move(*block));
//   forward_live_audio(frames, capture_rate_hz, stop, [&](const ForwardedBlock& b) { return queue.send(b.samples); });
// A gate and a forwarder run on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "contracts/watch.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::live_transcript {

// The capture's latest-value channel of frames: empty before the first frame and again once the capture ends.
using LiveFrameReceiver = contracts::WatchReceiver<std::optional<audio::CaptureChunk>>;

// Frames at or above this level pass the gate whatever the voice detector says.
inline constexpr float kSpeechLevelThreshold = 0.01f;
// Quiet frames still sent after the last loud or speech frame, so that word endings are not cut.
inline constexpr int kSpeechHangoverFrames = 2;

struct LiveAudioCounts {
  std::uint64_t seen = 0;
  std::uint64_t sent = 0;
  std::uint64_t dropped_silence = 0;
  std::uint64_t samples_sent = 0;  // at 16 kHz
};

// Decides frame by frame what goes to the provider.
class LiveAudioGate {
 public:
  // The frame's samples at 16 kHz when it passes: it is loud (level >= 0.01) or speech, falls within the
  // two-frame hangover after such a frame, or is one of the first two frames. A level that is not a number
  // counts as quiet. Nothing when the frame is dropped as silence.
  std::optional<std::vector<std::int16_t>> admit(const audio::CaptureChunk& frame, std::uint32_t capture_rate_hz);
  const LiveAudioCounts& counts() const { return counts_; }

 private:
  LiveAudioCounts counts_;
  int hangover_ = 0;
};

// One block that passed the gate, as handed to the sink.
struct ForwardedBlock {
  std::vector<std::int16_t> samples;  // 16 kHz mono
  std::size_t input_samples = 0;      // the frame's length at the capture rate
  LiveAudioCounts counts;             // this block included
};

enum class LiveAudioEnd {
  ChannelClosed,  // the capture side dropped its channel
  CaptureEnded,   // the channel went empty again after a frame
  Stopped,        // `stop` was requested
  SinkRefused,    // the sink returned false (its queue closed, or its session is gone)
};

struct LiveAudioOutcome {
  LiveAudioEnd end;
  LiveAudioCounts counts;
};

// Runs until the capture ends, `stop` is requested or `sink` returns false. `sink` may block (waiting for room
// in a queue); it should honour `stop` itself.
LiveAudioOutcome forward_live_audio(LiveFrameReceiver frames, std::uint32_t capture_rate_hz, std::stop_token stop,
                                    const std::function<bool(ForwardedBlock&&)>& sink);

}  // namespace orlix::live_transcript
