#include "orlix/audio/system/system_audio_stream.h"

#include "audio_failure.h"
#include "orlix/core/log.h"
#include "system/system_audio_handler.h"
#include "system/system_audio_log.h"
#include "system/system_audio_shared.h"

namespace orlix::audio {

AudioSampleReceiver::AudioSampleReceiver(std::shared_ptr<detail::SystemAudioShared> shared,
                                         std::uint32_t sample_rate, std::uint16_t channels)
    : shared_(std::move(shared)), sample_rate_(sample_rate), channels_(channels) {}

std::vector<float> AudioSampleReceiver::read_samples(std::size_t max) const {
  if (!shared_->is_capturing.load()) return {};
  std::lock_guard lock(shared_->ring_mutex);
  return shared_->ring.read(max);
}

std::optional<std::uint32_t> AudioSampleReceiver::verified_sample_rate() const {
  std::lock_guard lock(shared_->rate_mutex);
  return shared_->verified_rate;
}

SystemAudioCapture::SystemAudioCapture(LoopbackSource& source, std::uint32_t sample_rate, std::uint16_t channels)
    : source_(&source),
      sample_rate_(sample_rate),
      channels_(channels),
      shared_(std::make_shared<detail::SystemAudioShared>(
          static_cast<std::size_t>(std::uint64_t{2} * sample_rate * channels))) {}

SystemAudioCapture::SystemAudioCapture(SystemAudioCapture&&) noexcept = default;
SystemAudioCapture& SystemAudioCapture::operator=(SystemAudioCapture&&) noexcept = default;
SystemAudioCapture::~SystemAudioCapture() {
  if (shared_ && shared_->is_capturing.load()) end_capture();
}

Result<SystemAudioCapture> SystemAudioCapture::create(LoopbackSource& source, std::uint32_t sample_rate,
                                                      std::uint16_t channels) {
  if (!source.is_available()) return error::Error::audio("System audio capture is unavailable");
  return SystemAudioCapture(source, sample_rate, channels);
}

Result<AudioSampleReceiver> SystemAudioCapture::start() {
  if (shared_->is_capturing.load()) return error::Error::audio("Already capturing");
  // The handler drops buffers until is_capturing is set below, so the format check is spent on a buffer that
  // is really kept.
  auto stream = source_->open(
      sample_rate_, channels_, detail::SystemAudioHandler(shared_),
      [](const std::string& message) {
        log::error(kSystemAudioLogTarget, "System audio stream error: {}", log::untrusted(message));
      });
  if (!stream) {
    const auto& failure = stream.error();
    const std::string text = failure.message().empty() ? failure.to_string() : failure.message();
    return audio_failure_from(failure, "Failed to start capture: " + text);
  }
  stream_.reset();
  stream_ = std::move(*stream);
  shared_->is_capturing.store(true);
  log::info(kSystemAudioLogTarget, "System audio capture started ({}Hz, {} channels)", sample_rate_, channels_);
  return AudioSampleReceiver(shared_, sample_rate_, channels_);
}

Status SystemAudioCapture::stop() {
  if (!shared_->is_capturing.load()) return {};
  end_capture();
  log::info(kSystemAudioLogTarget, "System audio capture stopped");
  return {};
}

void SystemAudioCapture::end_capture() {
  shared_->is_capturing.store(false);
  if (auto stream = std::move(stream_)) (void)stream->stop();
  // The stream has stopped, so no buffer adds to the count any more: this is the capture's total.
  std::uint64_t overwritten = 0;
  {
    std::lock_guard lock(shared_->ring_mutex);
    overwritten = shared_->ring.take_overwritten();
  }
  if (overwritten > 0) {
    log::warn(kSystemAudioLogTarget,
              "System audio reader fell behind: {} samples were overwritten before they were read", overwritten);
  }
}

SystemAudioStream::SystemAudioStream(SystemAudioCapture capture, AudioSampleReceiver receiver,
                                     std::uint32_t sample_rate)
    : capture_(std::move(capture)), receiver_(std::move(receiver)), sample_rate_(sample_rate) {}

Result<SystemAudioStream> SystemAudioStream::start(LoopbackSource& source, std::optional<std::uint32_t> sample_rate) {
  const std::uint32_t rate = sample_rate.value_or(16000);
  auto capture = SystemAudioCapture::create(source, rate, 1);
  if (!capture) return capture.error();
  auto receiver = capture->start();
  if (!receiver) return receiver.error();
  return SystemAudioStream(std::move(*capture), std::move(*receiver), rate);
}

Status SystemAudioStream::stop() {
  receiver_.reset();
  if (capture_) return capture_->stop();
  return {};
}

}  // namespace orlix::audio
