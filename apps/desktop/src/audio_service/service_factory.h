// Builds the application's audio services over one source of microphone engines and one source of system
// audio, for the application state (which creates one at start-up and a new one whenever the preferred input
// changes). A service this factory hands out shuts its audio thread down on a thread of the factory when its
// last holder lets go, so that a runtime worker replacing the service under the state's lock never waits for
// the thread; the factory's destructor waits for every such shutdown (each bounded by the service's 10 s
// deadline), so a live capture is secured before the process ends. The factory must outlive the state.
//   auto factory = make_pulse_service_factory();   // the sound server's microphones and output monitor
//   core.start(platform, make_pulse_service_factory());
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "contracts/audio_service.h"
#include "audio_service/audio_service.h"
#include "audio_service/system_audio_input.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::audio_service {

// Destroys retired services, each on a thread of its own; joins them all when destroyed.
class ServiceReaper {
 public:
  ServiceReaper() = default;
  ServiceReaper(const ServiceReaper&) = delete;
  ServiceReaper& operator=(const ServiceReaper&) = delete;
  ~ServiceReaper() { join_all(); }

  // Returns at once; the service is released (and, with the last reference, its thread shut down) elsewhere.
  void retire(std::shared_ptr<AudioService> service);
  // Waits until every retired service is destroyed.
  void join_all();

 private:
  struct Reaping {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu_;
  std::vector<Reaping> reapings_;  // guarded by mu_
};

class ServiceFactory final : public contracts::AudioServiceFactory {
 public:
  ServiceFactory(std::shared_ptr<audio::MicrophoneEngineFactory> engines, std::shared_ptr<SystemAudioSource> system_audio)
      : engines_(std::move(engines)), system_audio_(std::move(system_audio)) {}
  ~ServiceFactory() override { reaper_->join_all(); }

  // Starts a service's audio thread; no device is opened until a capture starts or the input is prewarmed.
  // Never fails.
  Result<std::shared_ptr<contracts::AudioService>> create(const contracts::AudioServiceConfig& config,
                                                    const std::filesystem::path& recordings_dir) override;
  Result<std::vector<std::string>> list_input_devices() override { return engines_->list_devices(); }

 private:
  std::shared_ptr<audio::MicrophoneEngineFactory> engines_;
  std::shared_ptr<SystemAudioSource> system_audio_;
  std::shared_ptr<ServiceReaper> reaper_ = std::make_shared<ServiceReaper>();
};

// The engine configuration the application's settings stand for: one channel, the first switch turning
// speech detection on.
audio::AudioConfig engine_config(const contracts::AudioServiceConfig& config);

// A factory over the sound server: microphone engines on its device layer, system audio from the monitor of
// its default output. The sound server's library and connections are loaded and made by the first device
// listing or capture, which reports why they cannot be ("device not available: …").
std::unique_ptr<ServiceFactory> make_pulse_service_factory();

}  // namespace orlix::audio_service
