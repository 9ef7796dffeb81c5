#include "system/system_audio_handler.h"

#include <string>

#include "orlix/core/log.h"
#include "system/system_audio_conversion.h"
#include "system/system_audio_log.h"

namespace orlix::audio::detail {
namespace {

template <class T>
std::string or_unknown(T value) {
  return value != 0 ? std::to_string(value) : std::string("unknown");
}

}  // namespace

void SystemAudioHandler::operator()(const LoopbackBuffer& buffer) const {
  if (!shared_->is_capturing.load()) return;
  bool expected = false;
  if (format_seen_->compare_exchange_strong(expected, true)) check_format(buffer);

  const std::vector<float> samples = convert_loopback_buffer(buffer);
  if (samples.empty()) return;
  std::lock_guard lock(shared_->ring_mutex);
  shared_->ring.write(samples);
}

void SystemAudioHandler::check_format(const LoopbackBuffer& buffer) const {
  const bool is_float = buffer.format == SampleFormat::F32 || buffer.format == SampleFormat::F64;
  log::info(kSystemAudioLogTarget, "System audio verified format: rate={}Hz, channels={}, bits={}, pcm={}, float={}",
            or_unknown(buffer.sample_rate), or_unknown(buffer.channels), bytes_per_sample(buffer.format) * 8, true,
            is_float);
  if (!is_convertible(buffer.format)) {
    log::warn(kSystemAudioLogTarget, "System audio format {} cannot be read; its samples are dropped",
              debug_name(buffer.format));
  }
  if (buffer.sample_rate > 0) {
    std::lock_guard lock(shared_->rate_mutex);
    shared_->verified_rate = buffer.sample_rate;
  }
}

}  // namespace orlix::audio::detail
