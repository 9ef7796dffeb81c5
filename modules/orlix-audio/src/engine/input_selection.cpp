/*
 * Turns a requested audio configuration into a concrete device, stream configuration and sample
 * format. choose_input first has select_input_device resolve the name, then queries that device's
 * ranges and lets choose_config pick from them, and finally reconciles the request with the
 * result. The listing of names applies the same test for an input device as the lookup by name, so
 * a device that lookup would pass over for lack of input ranges is not listed either. No state is
 * kept between calls.
 */
#include "engine/input_selection.h"

#include <string_view>

#include <fmt/format.h>

#include "engine/engine_log.h"
#include "orlix/audio/engine/sample_conversion.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/core/white_space.h"
#include "audio_failure.h"
#include "recovery/error_text.h"

namespace orlix::audio {

namespace {

// A failed query counts the same as an empty list, so one unreadable device is passed over instead
// of ending the search.
bool is_input_device(const AudioDevice& device) {
  auto ranges = device.supported_input_configs();
  return ranges && !ranges->empty();
}

// The first match in the host's order wins, and an exact match gets no precedence: with "USB Mic"
// listed before "usb mic", asking for "usb mic" returns "USB Mic". Null also stands for a failed
// enumeration, which lets the caller go on to the system default.
std::shared_ptr<AudioDevice> find_by_name(AudioDeviceHost& host, std::string_view wanted) {
  auto devices = host.devices();
  if (!devices) return nullptr;
  for (const auto& device : *devices) {
    if (!device || !is_input_device(*device)) continue;
    auto name = device->name();
    if (!name) continue;
    if (*name == wanted || text::equals_ignoring_ascii_case(*name, wanted)) return device;
  }
  return nullptr;
}

// Both bounds are inclusive. For a range of 44100 to 48000, a request for 16000 gives 44100, one
// for 96000 gives 48000, and 44100 stays as it is.
std::uint32_t clamp_rate(std::uint32_t rate, const SupportedInputRange& range) {
  if (rate < range.min_sample_rate) return range.min_sample_rate;
  if (rate > range.max_sample_rate) return range.max_sample_rate;
  return rate;
}

struct ChosenConfig {
  std::uint32_t sample_rate;
  std::uint16_t channels;
  SampleFormat format;
};

// An empty `channels` or `rate` drops that condition. The result points into `ranges`, so it must
// not outlive that vector.
const SupportedInputRange* first_range(const std::vector<SupportedInputRange>& ranges, SampleFormat format,
                                       std::optional<std::uint16_t> channels, std::optional<std::uint32_t> rate) {
  for (const auto& r : ranges) {
    if (r.format != format) continue;
    if (channels && r.channels != *channels) continue;
    if (rate && (*rate < r.min_sample_rate || *rate > r.max_sample_rate)) continue;
    return &r;
  }
  return nullptr;
}

// Passes from the closest fit to the loosest: exact rate and channels, then the channels at the nearest
// rate, then the device's own default, then any channel count.
std::optional<ChosenConfig> choose_config(const AudioDevice& device, const std::vector<SupportedInputRange>& ranges,
                                          std::uint32_t rate, std::uint16_t channels) {
  // Within a pass the order of kCaptureFormats decides before the device's own order does: a range
  // listed last still wins if its format comes earlier in kCaptureFormats.
  for (SampleFormat f : kCaptureFormats) {
    if (first_range(ranges, f, channels, rate)) return ChosenConfig{rate, channels, f};
  }
  for (SampleFormat f : kCaptureFormats) {
    if (const auto* r = first_range(ranges, f, channels, std::nullopt))
      return ChosenConfig{clamp_rate(rate, *r), channels, f};
  }
  // Example: 16000 Hz mono is requested and the device offers only F32 stereo at 44100 to 48000,
  // with 48000 stereo F32 as its default. Both passes above fail on the channel count, so the
  // default is taken unchanged, at 48000 and not at the clamped 44100. A default that cannot be
  // read or has no capture format falls through to the last pass.
  if (auto def = device.default_input_config(); def && is_capture_format(def->format)) {
    return ChosenConfig{def->sample_rate, def->channels, def->format};
  }
  for (SampleFormat f : kCaptureFormats) {
    if (const auto* r = first_range(ranges, f, std::nullopt, std::nullopt))
      return ChosenConfig{clamp_rate(rate, *r), r->channels, f};
  }
  return std::nullopt;
}

// For log output only: a name that cannot be read becomes a placeholder holding the error, so
// selection does not fail over it.
std::string debug_device_name(const AudioDevice& device) {
  auto name = device.name();
  if (!name) return fmt::format("<unnamed device: {}>", error_text(name.error()));
  return text::quoted(*name);
}

}  // namespace

Result<std::shared_ptr<AudioDevice>> select_input_device(AudioDeviceHost& host,
                                                         const std::optional<std::string>& preferred) {
  std::shared_ptr<AudioDevice> chosen;
  if (preferred) {
    const std::string_view trimmed = text::trim_white_space(*preferred);
    if (!trimmed.empty() && !text::equals_ignoring_ascii_case(trimmed, "default")) {
      chosen = find_by_name(host, trimmed);
      if (chosen) {
        log::info(kEngineLogTarget, "Using configured audio device: {}", log::untrusted(trimmed));
      } else {
        log::warn(kEngineLogTarget, "Configured audio device '{}' not found. Falling back to system default.",
                  log::untrusted(trimmed));
      }
    }
  }
  // Reached with null when no name was given, when it was blank or "default", and when the lookup
  // found nothing.
  if (!chosen) chosen = host.default_input_device();
  if (!chosen) return error::Error::audio_device_unavailable("No input device available");
  log::info(kEngineLogTarget, "Using audio device: {}", debug_device_name(*chosen));
  return chosen;
}

Result<InputChoice> choose_input(AudioDeviceHost& host, const AudioConfig& requested) {
  auto device = select_input_device(host, requested.device_name);
  if (!device) return std::move(device).error();

  auto ranges = (*device)->supported_input_configs();
  if (!ranges) {
    return audio_failure_in("Failed to get supported configs", ranges.error());
  }
  const auto chosen = choose_config(**device, *ranges, requested.sample_rate, requested.channels);
  if (!chosen) return error::Error::audio("No supported input config found");

  // `config` starts as a copy of the request, so fields not rewritten below, such as the device
  // name, keep their requested values.
  InputChoice choice{*device, StreamConfig{chosen->sample_rate, chosen->channels}, chosen->format, requested};
  if (chosen->sample_rate != requested.sample_rate) {
    log::info(kEngineLogTarget, "Requested sample rate {}Hz not supported. Using {}Hz.", requested.sample_rate,
              chosen->sample_rate);
    choice.config.sample_rate = chosen->sample_rate;
  }

  const std::uint16_t device_channels = chosen->channels;
  if (device_channels != requested.channels) {
    // For a mono request config.channels stays 1 while stream_config keeps the device's count, and
    // that difference is what tells of a downmix. Requesting 1 from a stereo device gives stream 2
    // and logical 1; requesting 2 from a mono device gives 1 for both.
    if (requested.channels == 1) {
      log::warn(kEngineLogTarget, "Requested {} channel(s) but device provides {}. Downmixing to mono.",
                requested.channels, device_channels);
    } else {
      log::warn(kEngineLogTarget, "Requested {} channel(s) but device provides {}. Using device channels.",
                requested.channels, device_channels);
      choice.config.channels = device_channels;
    }
  }
  log::info(kEngineLogTarget, "Audio config: {} (format: {}, logical channels: {})",
            fmt::format("StreamConfig {{ channels: {}, sample_rate: {}, buffer_size: Default }}",
                        choice.stream_config.channels, choice.stream_config.sample_rate),
            debug_name(choice.format), choice.config.channels);
  return choice;
}

Result<std::vector<std::string>> list_input_device_names(AudioDeviceHost& host) {
  auto devices = host.devices();
  if (!devices) {
    return audio_failure_in("Failed to enumerate devices", devices.error());
  }
  std::vector<std::string> names;
  for (const auto& device : *devices) {
    if (!device || !is_input_device(*device)) continue;
    if (auto name = device->name()) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace orlix::audio
