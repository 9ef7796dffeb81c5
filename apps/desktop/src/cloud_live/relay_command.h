// What the tasks of a relayed session queue for its socket writer, the one path to the socket's writing half,
// so that audio, pings and control messages never interleave inside a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix::cloud_live {

// Capacity of a session's command queue; the forwarder and the keepalive wait for room, the stop waits 250 ms.
inline constexpr std::size_t kRelayQueueCapacity = 128;

struct RelayCommand {
  enum class Kind { Audio, Keepalive, Stop, Abort };
  Kind kind;
  std::vector<std::int16_t> samples;  // Audio: 16 kHz mono

  static RelayCommand audio(std::vector<std::int16_t> samples) { return {Kind::Audio, std::move(samples)}; }
  static RelayCommand keepalive() { return {Kind::Keepalive, {}}; }
  static RelayCommand stop() { return {Kind::Stop, {}}; }
  static RelayCommand abort() { return {Kind::Abort, {}}; }
};

}  // namespace orlix::cloud_live
