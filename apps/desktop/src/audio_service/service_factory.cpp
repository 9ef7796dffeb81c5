#include "audio_service/service_factory.h"

#include <utility>

#include "audio_service/loopback_system_audio.h"
#include "orlix/audio/engine/audio_engine_factory.h"
#include "orlix/audio/platform/pulse_audio.h"

namespace orlix::audio_service {

namespace {

// Keeps the device layer alive for as long as any engine factory user (an audio thread that outlived its
// service's deadline included) holds it.
class OwningEngineFactory final : public audio::MicrophoneEngineFactory {
 public:
  explicit OwningEngineFactory(std::unique_ptr<audio::AudioDeviceHost> host) : host_(std::move(host)), engines_(*host_) {}
  Result<std::unique_ptr<audio::MicrophoneEngine>> create(const audio::AudioConfig& config,
                                                          const std::filesystem::path& output_dir) override {
    return engines_.create(config, output_dir);
  }
  Result<std::vector<std::string>> list_devices() override { return engines_.list_devices(); }

 private:
  std::unique_ptr<audio::AudioDeviceHost> host_;
  audio::AudioEngineFactory engines_;
};

}  // namespace

void ServiceReaper::retire(std::shared_ptr<AudioService> service) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([service = std::move(service), done]() mutable {
    service.reset();
    done->store(true);
  });
  std::lock_guard lock(mu_);
  for (auto it = reapings_.begin(); it != reapings_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = reapings_.erase(it);
    } else {
      ++it;
    }
  }
  reapings_.push_back({std::move(thread), std::move(done)});
}

void ServiceReaper::join_all() {
  std::vector<Reaping> all;
  {
    std::lock_guard lock(mu_);
    all.swap(reapings_);
  }
  for (auto& r : all) r.thread.join();
}

audio::AudioConfig engine_config(const contracts::AudioServiceConfig& config) {
  audio::AudioConfig out;
  out.device_name = config.preferred_device;
  out.sample_rate = config.sample_rate_hz;
  out.chunk_duration_ms = config.chunk_duration_ms;
  out.vad_threshold = config.vad_threshold;
  out.channels = 1;
  out.vad_enabled = config.switches[0];
  return out;
}

Result<std::shared_ptr<contracts::AudioService>> ServiceFactory::create(const contracts::AudioServiceConfig& config,
                                                                  const std::filesystem::path& recordings_dir) {
  auto service = AudioService::create(
      {.engines = engines_, .system_audio = system_audio_, .config = engine_config(config), .recordings_dir = recordings_dir});
  // The application holds the service through a handle of its own whose last release hands the service to the
  // reaper instead of destroying it in place. Guards of stop and cancel keep the service itself alive.
  AudioService* target = service.get();
  return std::shared_ptr<contracts::AudioService>(
      target, [service = std::move(service), reaper = reaper_](contracts::AudioService*) mutable {
        reaper->retire(std::move(service));
      });
}

std::unique_ptr<ServiceFactory> make_pulse_service_factory() {
  return std::make_unique<ServiceFactory>(
      std::make_shared<OwningEngineFactory>(audio::make_pulse_device_host()),
      std::make_shared<LoopbackSystemAudioSource>(audio::make_pulse_loopback_source()));
}

}  // namespace orlix::audio_service
