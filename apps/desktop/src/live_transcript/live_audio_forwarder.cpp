#include "live_transcript/live_audio_forwarder.h"

#include <utility>

#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::live_transcript {

std::optional<std::vector<std::int16_t>> LiveAudioGate::admit(const audio::CaptureChunk& frame,
                                                               std::uint32_t capture_rate_hz) {
  ++counts_.seen;
  // Resampled before the gate so that every frame costs the same, as the provider's clock expects.
  std::vector<std::int16_t> resampled = stt::GladiaEngine::resample_to_16khz(frame.samples, capture_rate_hz);
  // A NaN level fails the comparison and so counts as quiet.
  if (frame.level >= kSpeechLevelThreshold || frame.is_speech) {
    hangover_ = kSpeechHangoverFrames;
  } else if (hangover_ > 0) {
    --hangover_;
  } else if (counts_.seen > 2) {
    ++counts_.dropped_silence;
    return std::nullopt;
  }
  ++counts_.sent;
  counts_.samples_sent += resampled.size();
  return resampled;
}

LiveAudioOutcome forward_live_audio(LiveFrameReceiver frames, std::uint32_t capture_rate_hz, std::stop_token stop,
                                    const std::function<bool(ForwardedBlock&&)>& sink) {
  LiveAudioGate gate;
  bool had_frame = false;
  for (;;) {
    if (!frames.changed(stop)) {
      return {stop.stop_requested() ? LiveAudioEnd::Stopped : LiveAudioEnd::ChannelClosed, gate.counts()};
    }
    const std::optional<audio::CaptureChunk> frame = frames.borrow_and_update();
    if (!frame) {
      if (had_frame) return {LiveAudioEnd::CaptureEnded, gate.counts()};
      continue;
    }
    had_frame = true;
    std::optional<std::vector<std::int16_t>> block = gate.admit(*frame, capture_rate_hz);
    if (!block) continue;
    if (!sink(ForwardedBlock{.samples = std::move(*block), .input_samples = frame->samples.size(),
                             .counts = gate.counts()})) {
      return {stop.stop_requested() ? LiveAudioEnd::Stopped : LiveAudioEnd::SinkRefused, gate.counts()};
    }
  }
}

}  // namespace orlix::live_transcript
