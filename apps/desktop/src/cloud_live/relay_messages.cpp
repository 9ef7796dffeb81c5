/*
 * Builds each outgoing relay frame as one complete JSON string, without touching the socket or any
 * shared state. The start and audio frames go through the JSON library, while stop and abort are
 * fixed literals because they carry no data.
 */
#include "cloud_live/relay_messages.h"

#include <nlohmann/json.hpp>

#include "orlix/core/base64.h"

namespace orlix::cloud_live {

// nlohmann's objects keep their keys sorted, which is the order the relay's messages use.
std::string relay_start_message(const std::optional<std::string>& language,
                                const std::optional<std::vector<std::string>>& vocabulary) {
  nlohmann::json message = {{"type", "start"}};
  // An absent value is written as an explicit null, so the key is present in every start frame.
  message["language"] = language ? nlohmann::json(*language) : nlohmann::json(nullptr);
  message["vocabulary"] = vocabulary ? nlohmann::json(*vocabulary) : nlohmann::json(nullptr);
  // With -1 the text stays on one line; the replace handler turns invalid UTF-8 in a term into
  // U+FFFD, where the default handler would throw.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string relay_audio_message(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const std::int16_t s : samples) {
    // Going through the unsigned type keeps the shift free of sign extension: -2 becomes 0xFFFE
    // and is stored as FE, FF, whatever the byte order of the machine.
    const auto u = static_cast<std::uint16_t>(s);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return nlohmann::json{{"data", base64::encode(bytes)}, {"type", "audio_chunk"}}.dump();
}

std::string relay_stop_message() { return R"({"type":"stop"})"; }
std::string relay_abort_message() { return R"({"type":"abort"})"; }

}  // namespace orlix::cloud_live
