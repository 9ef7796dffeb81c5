#include <fmt/format.h>

#include "orlix/audio/platform/pulse_audio.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_device.h"
#include "platform/linux/pulse_server_queries.h"

namespace orlix::audio {
namespace {

using pulse::PulseDevice;

class PulseDeviceHost final : public AudioDeviceHost {
 public:
  // Real inputs only: a monitor carries what the computer plays, which is the loopback source's business.
  Result<std::vector<std::shared_ptr<AudioDevice>>> devices() override {
    auto connection = connection_.get();
    if (!connection) return connection.error();
    auto lock = (*connection)->lock();
    auto sources = pulse::list_sources(**connection, lock);
    if (!sources) return sources.error();
    std::vector<std::shared_ptr<AudioDevice>> devices;
    for (auto& source : *sources) {
      if (!source.is_monitor) devices.push_back(std::make_shared<PulseDevice>(*connection, std::move(source)));
    }
    return devices;
  }

  // The server's default source, unless that is a monitor (a server without microphones falls back to one).
  std::shared_ptr<AudioDevice> default_input_device() override {
    auto connection = connection_.get();
    if (!connection) return nullptr;
    auto lock = (*connection)->lock();
    auto defaults = pulse::server_defaults(**connection, lock);
    if (!defaults || defaults->default_source.empty()) return nullptr;
    auto source = pulse::find_source(**connection, lock, defaults->default_source);
    if (!source || !*source || (*source)->is_monitor) return nullptr;
    return std::make_shared<PulseDevice>(*connection, std::move(**source));
  }

 private:
  pulse::OnDemandPulseConnection connection_{"Orlix"};
};

}  // namespace

std::unique_ptr<AudioDeviceHost> make_pulse_device_host() { return std::make_unique<PulseDeviceHost>(); }

}  // namespace orlix::audio
