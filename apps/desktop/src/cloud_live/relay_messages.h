// The JSON text frames that the core sends on the backend's live relay socket.
//   relay_start_message(std::nullopt, std::nullopt) -> {"language":null,"type":"start","vocabulary":null}
//   relay_audio_message({1, -1})                    -> {"data":"AQD//w==","type":"audio_chunk"}
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orlix::cloud_live {

// The opening message: the language code and the vocabulary terms, each null when absent.
std::string relay_start_message(const std::optional<std::string>& language,
                                const std::optional<std::vector<std::string>>& vocabulary);
// One block of 16 kHz mono samples as standard padded Base64 of their little-endian 16-bit bytes.
std::string relay_audio_message(std::span<const std::int16_t> samples);
// {"type":"stop"}: asks the relay for the final transcript.
std::string relay_stop_message();
// {"type":"abort"}: ends the relayed session without a transcript.
std::string relay_abort_message();

}  // namespace orlix::cloud_live
