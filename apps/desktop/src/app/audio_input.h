// The microphone input of the application: the audio service in use, the input device it was built for, and a
// creation put off until a capture needs it. Replacing the service (a settings change, the saved microphone at
// start-up) is serialised here, so callers never hold another lock while the new audio thread starts.
//   AudioInput input(factory, recordings_dir);
//   input.start();                         // the service of the system default input, logged either way
//   input.configure("USB Mic");            // switches inputs unless a capture is in progress
//   if (auto service = input.service()) service->prewarm_input();
// Thread-safe: readers never wait for a creation in progress; changes run one at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/audio_service.h"
#include "orlix/core/mutex.h"
#include "orlix/core/result.h"

namespace orlix::app {

// The input that a requested name selects: absent for the system default (absent, empty or blank, or
// "default" in any letter case), otherwise the name without surrounding white space.
std::optional<std::string> normalise_audio_input(std::optional<std::string_view> requested);

class AudioInput {
 public:
  // `factory` may be null (a build without an audio backend: recording stays unavailable); it must outlive
  // this object.
  AudioInput(contracts::AudioServiceFactory* factory, std::filesystem::path recordings_dir)
      : factory_(factory), recordings_dir_(std::move(recordings_dir)) {}

  // Creates the service of the system default input; logs whether recording is available.
  void start();

  std::shared_ptr<contracts::AudioService> service() const;
  std::optional<std::string> preferred() const;

  // Switches to the input `requested` (see normalise_audio_input). Does nothing when that input is already in
  // use, defers (logs and drops the request) while a capture is in progress, and otherwise replaces the
  // service; a failed creation keeps the previous one. Never fails.
  void configure(std::optional<std::string_view> requested);
  // Reads the wanted input with `read` and applies it as configure() does, both in one change: when callers
  // race, the one that reads last applies last, so the input ends up matching the last stored value. A failed
  // read changes nothing and is returned.
  Status configure_from(const std::function<Result<std::optional<std::string>>()>& read);
  // Creates the service from a put-off creation, once, when there is no service yet.
  void ensure_initialized();
  // The names of the input devices; Audio "No audio capture backend in this build" without a factory.
  Result<std::vector<std::string>> list_input_devices() const;
  // A creation put off until a capture needs it; consumed by ensure_initialized().
  void defer_init(contracts::AudioServiceConfig config);

 private:
  Result<std::shared_ptr<contracts::AudioService>> create(const contracts::AudioServiceConfig& config) const;
  void configure_locked(std::optional<std::string> input);  // change_mu_ held

  contracts::AudioServiceFactory* const factory_;
  const std::filesystem::path recordings_dir_;

  // Held across a whole change, the creation of the new service included; never while reading.
  std::mutex change_mu_;
  mutable Mutex mu_;
  std::shared_ptr<contracts::AudioService> service_ ORLIX_GUARDED_BY(mu_);
  std::optional<std::string> preferred_ ORLIX_GUARDED_BY(mu_);
  std::optional<contracts::AudioServiceConfig> pending_init_ ORLIX_GUARDED_BY(mu_);
};

}  // namespace orlix::app
