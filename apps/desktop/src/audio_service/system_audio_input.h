// The computer's own sound as the audio thread uses it during a SystemOnly or Mixed capture: a source that
// starts a capture at a requested rate, and the running capture from which each microphone chunk pulls the
// samples that arrived meanwhile. LoopbackSystemAudioSource implements it over the sound server's monitor;
// the tests script it.
// Every call comes from the audio thread; the capture fills its buffer on threads of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::audio_service {

class SystemAudioInput {
 public:
  virtual ~SystemAudioInput() = default;
  // The rate the capture reported when it started, which the thread assumes until a rate is verified.
  virtual std::uint32_t sample_rate() const = 0;
  virtual std::uint16_t channels() const = 0;
  // The rate measured on the first delivered buffer; absent until one arrived.
  virtual std::optional<std::uint32_t> verified_sample_rate() const = 0;
  // At most `max` mono samples (full scale 1.0), oldest first, taken out of the buffer.
  virtual std::vector<float> read_samples(std::size_t max) = 0;
  // Ends the capture; later reads return nothing.
  virtual Status stop() = 0;
};

class SystemAudioSource {
 public:
  virtual ~SystemAudioSource() = default;
  // Starts a mono capture asking for `sample_rate`; the source's Audio error when it cannot.
  virtual Result<std::unique_ptr<SystemAudioInput>> start(std::uint32_t sample_rate) = 0;
};

}  // namespace orlix::audio_service
