#include <fmt/format.h>

#include "orlix/audio/platform/pulse_audio.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_device.h"
#include "platform/linux/pulse_server_queries.h"

namespace orlix::audio {
namespace {

using pulse::PulseConnection;
using pulse::PulseDevice;

class PulseDeviceHost final : public AudioDeviceHost {
 public:
  explicit PulseDeviceHost(std::shared_ptr<PulseConnection> connection) : connection_(std::move(connection)) {}

  // Real inputs only: a monitor carries what the computer plays, which is the loopback source's business.
  Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override {
    auto lock = connection_->lock();
    auto sources = pulse::list_sources(*connection_, lock);
    if (!sources) return sources.error();
    std::vector<std::shared_ptr<AudioDevice>> devices;
    for (auto& source : *sources) {
      if (!source.is_monitor) devices.push_back(std::make_shared<PulseDevice>(connection_, std::move(source)));
    }
    return devices;
  }

  // The server's default source, unless that is a monitor (a server without microphones falls back to one).
  std::shared_ptr<AudioDevice> default_input_device() override {
    auto lock = connection_->lock();
    auto defaults = pulse::server_defaults(*connection_, lock);
    if (!defaults || defaults->default_source.empty()) return nullptr;
    auto source = pulse::find_source(*connection_, lock, defaults->default_source);
    if (!source || !*source || (*source)->is_monitor) return nullptr;
    return std::make_shared<PulseDevice>(connection_, std::move(**source));
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
};

}  // namespace

Result<std::unique_ptr<AudioDeviceHost>> make_pulse_device_host() {
  auto connection = PulseConnection::create("Orlix");
  if (!connection) return connection.error();
  return std::unique_ptr<AudioDeviceHost>(new PulseDeviceHost(std::move(*connection)));
}

}  // namespace orlix::audio
