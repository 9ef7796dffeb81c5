/*
 * Wraps the audio library's system-audio stream as the input the audio thread reads: starting the
 * source opens a stream, and the returned input owns it until its destructor stops it.
 */
#include "audio_service/loopback_system_audio.h"

#include <utility>

#include "orlix/audio/system/system_audio_stream.h"

namespace orlix::audio_service {

namespace {

class LoopbackSystemAudioInput final : public SystemAudioInput {
 public:
  explicit LoopbackSystemAudioInput(audio::SystemAudioStream stream) : stream_(std::move(stream)) {}
  // The status is dropped because a destructor cannot return it; after an explicit stop() the
  // stream is stopped a second time here.
  ~LoopbackSystemAudioInput() override { (void)stream_.stop(); }

  std::uint32_t sample_rate() const override { return stream_.sample_rate(); }
  std::uint16_t channels() const override { return stream_.channels(); }
  std::optional<std::uint32_t> verified_sample_rate() const override {
    // The receiver may be null; both readers then yield nothing (nullopt here, an empty vector
    // below) instead of failing.
    const auto* receiver = stream_.receiver();
    return receiver ? receiver->verified_sample_rate() : std::nullopt;
  }
  std::vector<float> read_samples(std::size_t max) override {
    const auto* receiver = stream_.receiver();
    return receiver ? receiver->read_samples(max) : std::vector<float>{};
  }
  Status stop() override { return stream_.stop(); }

 private:
  audio::SystemAudioStream stream_;
};

}  // namespace

Result<std::unique_ptr<SystemAudioInput>> LoopbackSystemAudioSource::start(std::uint32_t sample_rate) {
  auto stream = audio::SystemAudioStream::start(*loopback_, sample_rate);
  if (!stream) return stream.error();
  return std::unique_ptr<SystemAudioInput>(std::make_unique<LoopbackSystemAudioInput>(std::move(*stream)));
}

}  // namespace orlix::audio_service
