/*
 * Holds the current microphone service and swaps it when the chosen input changes. Two locks
 * divide the work: change_mu_ spans a whole change, slow creation included, while mu_ is held just
 * long enough to copy or swap fields, so service() and preferred() stay quick meanwhile. Where
 * both are needed, change_mu_ is taken first. A new service is created before the old one is let
 * go, so a failed creation leaves the service and preferred input as they were.
 */
#include "app/audio_input.h"

#include "app/logging.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/white_space.h"
#include "orlix/core/log.h"

namespace orlix::app {
namespace {

// The name of an input in log lines. Returns a copy: a view into the optional would dangle once the caller's
// temporary is gone.
std::string input_name(const std::optional<std::string>& input) { return input ? *input : "default"; }

}  // namespace

std::optional<std::string> normalise_audio_input(std::optional<std::string_view> requested) {
  if (!requested) return std::nullopt;
  const auto name = text::trim_ascii_white_space(*requested);
  if (name.empty() || text::equals_ignoring_ascii_case(name, "default")) return std::nullopt;
  return std::string(name);
}

Result<std::vector<std::string>> AudioInput::list_input_devices() const {
  if (factory_ == nullptr) return error::Error::audio("No audio capture backend in this build");
  return factory_->list_input_devices();
}

Result<std::shared_ptr<contracts::AudioService>> AudioInput::create(const contracts::AudioServiceConfig& config) const {
  if (factory_ == nullptr) return error::Error::audio("No audio capture backend in this build");
  return factory_->create(config, recordings_dir_);
}

void AudioInput::start() {
  std::lock_guard change(change_mu_);
  auto service = create(contracts::AudioServiceConfig{});
  if (!service) {
    log::warn(kAppTarget, "Audio service unavailable: {}. Recording disabled.",
              log::untrusted(service.error().to_string()));
    return;
  }
  {
    MutexLock lock(mu_);
    service_ = std::move(*service);
  }
  log::info(kAppTarget, "Audio service initialized successfully");
}

std::shared_ptr<contracts::AudioService> AudioInput::service() const {
  MutexLock lock(mu_);
  return service_;
}

std::optional<std::string> AudioInput::preferred() const {
  MutexLock lock(mu_);
  return preferred_;
}

void AudioInput::configure(std::optional<std::string_view> requested) {
  std::lock_guard change(change_mu_);
  configure_locked(normalise_audio_input(requested));
}

Status AudioInput::configure_from(const std::function<Result<std::optional<std::string>>()>& read) {
  std::lock_guard change(change_mu_);
  // This runs with change_mu_ held, and that mutex is not recursive, so read must not call
  // start(), configure() or ensure_initialized() on this object.
  auto requested = read();
  if (!requested) return requested.error();
  configure_locked(normalise_audio_input(*requested));
  return ok();
}

void AudioInput::configure_locked(std::optional<std::string> input) {
  std::shared_ptr<contracts::AudioService> current;
  {
    MutexLock lock(mu_);
    // A matching input is not enough: after a failed start() there is no service, and asking again
    // for the default must retry the creation.
    if (service_ && input == preferred_) return;
    current = service_;
  }
  // Asked through the copied handle with mu_ free, so readers do not wait for the answer. A
  // dropped request leaves preferred_ at the old input, so repeating it later is not mistaken for
  // a no-op.
  if (current && current->capture_in_progress()) {
    log::warn(kAppTarget, "Audio input change deferred while capture is active or finalizing (requested={})",
              log::untrusted(input_name(input)));
    return;
  }
  contracts::AudioServiceConfig config;
  config.preferred_device = input;
  auto service = create(config);
  if (!service) {
    log::warn(kAppTarget, "Failed to apply audio input {}: {}", log::untrusted(input_name(input)),
              log::untrusted(service.error().to_string()));
    return;
  }
  const std::string name = input_name(input);
  {
    // The old service shuts its audio thread down once tasks that copied its handle let go of it.
    MutexLock lock(mu_);
    service_ = std::move(*service);
    preferred_ = std::move(input);
  }
  // During the swap this handle still held the old service, so if it is the last one, the
  // destructor that ends the audio thread runs here and not under mu_.
  current.reset();
  log::info(kAppTarget, "Audio input configured: {}", log::untrusted(name));
}

void AudioInput::defer_init(contracts::AudioServiceConfig config) {
  MutexLock lock(mu_);
  pending_init_ = std::move(config);
}

void AudioInput::ensure_initialized() {
  std::lock_guard change(change_mu_);
  std::optional<contracts::AudioServiceConfig> pending;
  {
    MutexLock lock(mu_);
    if (service_) return;
    // Taken out before the creation, so a failed lazy start is not retried by the next call; that
    // needs a new defer_init().
    pending = std::exchange(pending_init_, std::nullopt);
  }
  if (!pending) return;
  auto service = create(*pending);
  if (!service) {
    log::warn(kAppTarget, "Audio service lazy init failed: {}", log::untrusted(service.error().to_string()));
    return;
  }
  {
    MutexLock lock(mu_);
    service_ = std::move(*service);
  }
  log::info(kAppTarget, "Audio service initialized (lazy)");
}

}  // namespace orlix::app
