/*
 * Lets callers obtain an AudioEngine as a MicrophoneEngine without naming the concrete class. Both
 * methods pass the factory's host_ to AudioEngine's static functions, and create() hands an error
 * on unchanged.
 */
#include "orlix/audio/engine/audio_engine_factory.h"

#include "orlix/audio/engine/audio_engine.h"

namespace orlix::audio {

Result<std::unique_ptr<MicrophoneEngine>> AudioEngineFactory::create(const AudioConfig& config,
                                                                     const std::filesystem::path& output_dir) {
  auto engine = AudioEngine::create(host_, config, output_dir);
  if (!engine) return std::move(engine).error();
  return std::unique_ptr<MicrophoneEngine>(std::move(*engine));
}

Result<std::vector<std::string>> AudioEngineFactory::list_devices() { return AudioEngine::list_devices(host_); }

}  // namespace orlix::audio
