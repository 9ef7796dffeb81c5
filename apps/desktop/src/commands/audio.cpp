// The audio commands of the front end: external 16-bit PCM for the audio service, the current input level,
// and the native-recording pair that only the mobile build implements. None of them waits for the audio thread.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/all.h"
#include "commands/args.h"

namespace orlix::commands {
namespace {

// 32000 samples, the service's own limit per chunk.
constexpr std::size_t kMaxPcmBytes = 64000;

Reply push_audio_chunk(const CommandCall& call) {
  auto pcm = require_arg<std::vector<std::uint8_t>>(call, "pcm");
  if (!pcm) return pcm.error();
  if (pcm->empty()) return records::JsonText::null();
  if (pcm->size() > kMaxPcmBytes) return CommandError(fmt::format("PCM chunk exceeds the {}-byte limit", kMaxPcmBytes));
  const auto service = call.app.state->audio_input().service();
  if (!service) return CommandError("Audio not available");
  // Little-endian pairs; an odd last byte is not half a sample worth keeping.
  std::vector<std::int16_t> samples(pcm->size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<std::uint16_t>((*pcm)[2 * i]);
    const auto high = static_cast<std::uint16_t>((*pcm)[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  if (auto pushed = service->push_chunk(std::move(samples)); !pushed) return pushed.error();
  return records::JsonText::null();
}

Reply get_audio_level(const CommandCall& call) {
  const auto service = call.app.state->audio_input().service();
  const float level = service ? service->level() : 0.0f;
  if (!std::isfinite(level)) return records::JsonText::null();
  std::string text;
  json::write(text, level);
  return records::JsonText{std::move(text)};
}

Reply start_native_recording(const CommandCall&) { return CommandError("native capture is iOS-only"); }

Reply stop_native_recording(const CommandCall&) { return records::JsonText::null(); }

}  // namespace

void register_audio_commands(CommandRegistry& registry) {
  // push_audio_chunk {pcm: bytes} -> null; "PCM chunk exceeds the 64000-byte limit", "Audio not available".
  registry.add("push_audio_chunk", push_audio_chunk);
  // get_audio_level {} -> the latest chunk's level, 0 without a capture.
  registry.add("get_audio_level", get_audio_level);
  // start_native_recording {} -> always "native capture is iOS-only".
  registry.add("start_native_recording", start_native_recording);
  // stop_native_recording {} -> null.
  registry.add("stop_native_recording", stop_native_recording);
}

}  // namespace orlix::commands
