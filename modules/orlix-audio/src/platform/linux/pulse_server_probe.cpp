/*
 * Checks that a sound server replies by making a real round trip: it gets the connection, locks it
 * and asks for the server defaults, whose values are dropped while errors are passed on.
 */
#include "orlix/audio/platform/pulse_audio.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_server_queries.h"

namespace orlix::audio {

PulseServerProbe::PulseServerProbe() : connection_(std::make_unique<pulse::OnDemandPulseConnection>("Orlix")) {}

PulseServerProbe::~PulseServerProbe() = default;

Status PulseServerProbe::answers() {
  auto connection = connection_->get();
  if (!connection) return connection.error();
  auto lock = (*connection)->lock();
  auto defaults = pulse::server_defaults(**connection, lock);
  if (!defaults) return defaults.error();
  return {};
}

}  // namespace orlix::audio
