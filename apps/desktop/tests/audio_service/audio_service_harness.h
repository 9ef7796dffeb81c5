// An audio service on scripted engines and scripted system audio, with a recordings folder of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "audio_service/audio_service.h"
#include "fake_microphone_engine.h"
#include "test_support.h"

namespace orlix::audio_service::testing {

// The fakes are built from the same script objects that `engine` and `system` hold, so a test can
// still reach those scripts after the service has been created.
struct AudioServiceHarness {
  explicit AudioServiceHarness(std::optional<std::string> device = std::nullopt,
                               std::optional<PushSamplesSender> push = std::nullopt) {
    audio::AudioConfig config;
    config.device_name = std::move(device);
    // Member initializers run before this body, so the scripts and the folder already exist when
    // the service is created.
    service = AudioService::create({.engines = std::make_shared<FakeEngineFactory>(engine),
                                    .system_audio = std::make_shared<FakeSystemAudioSource>(system),
                                    .config = config,
                                    .recordings_dir = dir.path()},
                                   std::move(push));
  }

  Status start(CaptureMode mode = CaptureMode::MicOnly) { return service->start("user_1", "voice-note", mode); }

  // Files in the recovery folder whose names end in `suffix`.
  std::size_t sidecars(std::string_view suffix) const {
    std::size_t n = 0;
    std::error_code ec;
    // With the error code, a missing folder gives an empty range and a count of 0 instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / ".recovery", ec)) {
      const auto name = entry.path().filename().string();
      // The length test must come first: sizes are unsigned, so a 3-character name against a
      // 5-character suffix would wrap to a huge offset.
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
    }
    return n;
  }

  // Declared before `service` and therefore destroyed after it, so the folder outlasts the
  // harness's own hold on the service.
  orlix::testing::TempDir dir;
  std::shared_ptr<FakeEngineScript> engine = std::make_shared<FakeEngineScript>();
  std::shared_ptr<FakeSystemAudioScript> system = std::make_shared<FakeSystemAudioScript>();
  std::shared_ptr<AudioService> service;
};

// "ok" or the error's display text.
inline std::string reply_text(const Status& s) { return s ? "ok" : s.error().to_string(); }
template <class T>
std::string reply_text(const Result<T>& r, std::string (*show)(const T&)) {
  return r ? show(*r) : r.error().to_string();
}

}  // namespace orlix::audio_service::testing
