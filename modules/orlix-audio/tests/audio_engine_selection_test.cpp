/*
 * Checks how creating an engine picks an input device and a stream configuration, using fake hosts
 * whose devices are described by scripts. One table drives most of it: a row lists the devices and
 * the request, and the test creates an engine and compares the chosen configuration, the error
 * text and the log lines. Separate tests cover failing enumeration, the device list and the
 * factory, including which error kind a missing device gets. Nothing is recorded here, so the
 * output paths need not exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "orlix/audio/engine/audio_engine.h"
#include "orlix/audio/engine/audio_engine_factory.h"
#include "orlix/audio/testing/captured_log.h"
#include "orlix/audio/testing/fake_audio_device_host.h"

namespace orlix::audio::testing {
namespace {

constexpr std::string_view kSelectionLogTarget = "orlix_audio::engine";

// A device that meets the default request of 16000 Hz mono exactly, for rows that are about
// choosing the device. Its own default of 48000 Hz would show up in the result if the exact match
// were passed over.
FakeDeviceScript mono_mic(std::string name) {
  return {.name = std::move(name),
          .ranges = {{1, 8000, 48000, SampleFormat::I16}},
          .default_config = DefaultInputConfig{1, 48000, SampleFormat::I16}};
}

// For rows about choosing the configuration. Without a default configuration the choice has to
// come from the ranges, and an empty range list describes a device that has no input at all.
FakeDeviceScript device(std::string name, std::vector<SupportedInputRange> ranges,
                        std::optional<DefaultInputConfig> def = std::nullopt) {
  return {.name = std::move(name), .ranges = std::move(ranges), .default_config = def};
}

// A row expects either a device with its stream or an error: when error is set, the device,
// stream, format and channel fields are not looked at. The log expectations are checked in both
// cases.
struct SelectionCase {
  std::string name;
  std::vector<FakeDeviceScript> devices;
  // An index and not a pointer, because the device objects do not exist until the test adds the
  // scripts to its host.
  int default_index;  // into devices; -1: no default input
  AudioConfig request;
  // Expected outcome: the chosen device's name as logged, or the error's display text.
  std::string device = {};
  // What the device is opened with, which can differ from the request in both rate and channels.
  StreamConfig stream = {};
  SampleFormat format = SampleFormat::I16;
  // The channels that the engine delivers. A stereo device opened for a mono request has 2 in
  // stream and 1 here, since the engine downmixes.
  std::uint16_t logical_channels = 1;
  std::vector<std::string> logs = {};         // must appear, in this order
  std::vector<std::string> absent_logs = {};  // must not appear
  std::string error = {};
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

// Has to be defined before kSelectionCases: the rows call not_found() while the table is being
// initialised, and objects in one source file are initialised in order of definition. It is a
// run-time string, hence fmt::runtime in not_found().
const std::string kNotFound = "Configured audio device '{}' not found. Falling back to system default.";

// The name is expected trimmed but with the case the user typed, so " usb mic " would appear as
// "usb mic".
std::string not_found(std::string_view name) { return "WARN " + fmt::format(fmt::runtime(kNotFound), name); }

// The rows follow the order of the search. A name is trimmed and compared without regard to ASCII
// case; blank or "default" means no preference. Then comes an exact match of channels and rate,
// F32 first; next a range with the right channels, its nearest limit replacing the rate, so 16000
// becomes 44100 for 44100 to 48000 and 11025 for 8000 to 11025; next the device's default, if its
// format is supported; last any range with a supported format. The four-channel row reaches that
// last step because its default is I8.
const SelectionCase kSelectionCases[] = {
    {.name = "no_preference_takes_the_default",
     .devices = {mono_mic("USB Mic"), mono_mic("Built-in")},
     .default_index = 1,
     .request = {},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .logs = {"INFO Using audio device: \"Built-in\"",
              "INFO Audio config: StreamConfig { channels: 1, sample_rate: 16000, buffer_size: Default } (format: "
              "I16, logical channels: 1)"}},
    {.name = "default_in_capitals_with_spaces_means_no_preference",
     .devices = {mono_mic("DEFAULT"), mono_mic("Built-in")},
     .default_index = 1,
     .request = {.device_name = "  DEFAULT \t"},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .absent_logs = {"INFO Using configured audio device: DEFAULT", not_found("DEFAULT")}},
    {.name = "blank_name_means_no_preference",
     .devices = {mono_mic("Built-in")},
     .default_index = 0,
     .request = {.device_name = " \u3000"},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .absent_logs = {not_found("")}},
    {.name = "lower_case_name_matches_ascii_letters_of_any_case",
     .devices = {mono_mic("Built-in"), mono_mic("USB Mic")},
     .default_index = 0,
     .request = {.device_name = " usb mic "},
     .device = "\"USB Mic\"",
     .stream = {16000, 1},
     .logs = {"INFO Using configured audio device: usb mic", "INFO Using audio device: \"USB Mic\""}},
    {.name = "letters_outside_a_to_z_must_match_exactly",
     .devices = {mono_mic("Built-in"), mono_mic("Micro ÉTÉ")},
     .default_index = 0,
     .request = {.device_name = "micro été"},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .logs = {not_found("micro été")}},
    {.name = "first_of_two_matches_wins",
     .devices = {mono_mic("Built-in"), device("Twin", {{2, 8000, 48000, SampleFormat::F32}}), mono_mic("twin")},
     .default_index = 0,
     .request = {.device_name = "twin"},
     .device = "\"Twin\"",
     .stream = {16000, 2},
     .format = SampleFormat::F32,
     .logs = {"INFO Using configured audio device: twin"}},
    {.name = "named_device_without_input_configs_is_not_selected",
     .devices = {mono_mic("Built-in"), device("HDMI Output", {})},
     .default_index = 0,
     .request = {.device_name = "HDMI Output"},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .logs = {not_found("HDMI Output"), "INFO Using audio device: \"Built-in\""}},
    {.name = "devices_whose_name_or_configs_fail_are_skipped",
     .devices = {mono_mic("Built-in"),
                 {.name = "Broken", .ranges_error = "gone", .default_config = {}},
                 {.name = "Nameless", .name_error = "no name", .ranges = {{1, 8000, 48000, SampleFormat::I16}}}},
     .default_index = 0,
     .request = {.device_name = "Broken"},
     .device = "\"Built-in\"",
     .stream = {16000, 1},
     .logs = {not_found("Broken")}},
    {.name = "no_default_and_no_match_fails",
     .devices = {mono_mic("USB Mic")},
     .default_index = -1,
     .request = {.device_name = "Headset"},
     .logs = {not_found("Headset")},
     .error = "Audio error: No input device available"},
    {.name = "exact_pass_prefers_float_over_device_order",
     .devices = {device("Mic", {{1, 8000, 48000, SampleFormat::I16}, {1, 8000, 48000, SampleFormat::F32}})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {16000, 1},
     .format = SampleFormat::F32},
    {.name = "exact_pass_skips_ranges_without_the_rate",
     .devices = {device("Mic", {{1, 44100, 48000, SampleFormat::F32}, {1, 8000, 16000, SampleFormat::U16}})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {16000, 1},
     .format = SampleFormat::U16},
    {.name = "channel_pass_raises_the_rate_to_the_range_minimum",
     .devices = {device("Mic", {{1, 44100, 48000, SampleFormat::F32}}, DefaultInputConfig{1, 48000, SampleFormat::F32})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {44100, 1},
     .format = SampleFormat::F32,
     .logs = {"INFO Requested sample rate 16000Hz not supported. Using 44100Hz."}},
    {.name = "channel_pass_lowers_the_rate_to_the_range_maximum",
     .devices = {device("Mic", {{1, 8000, 11025, SampleFormat::I32}})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {11025, 1},
     .format = SampleFormat::I32,
     .logs = {"INFO Requested sample rate 16000Hz not supported. Using 11025Hz."}},
    {.name = "stereo_only_device_uses_its_default_and_downmixes",
     .devices = {device("Mic", {{2, 44100, 48000, SampleFormat::F32}}, DefaultInputConfig{2, 48000, SampleFormat::F32})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {48000, 2},
     .format = SampleFormat::F32,
     .logs = {"INFO Requested sample rate 16000Hz not supported. Using 48000Hz.",
              "WARN Requested 1 channel(s) but device provides 2. Downmixing to mono.",
              "INFO Audio config: StreamConfig { channels: 2, sample_rate: 48000, buffer_size: Default } (format: "
              "F32, logical channels: 1)"}},
    {.name = "default_of_an_unsupported_format_leads_to_the_format_pass",
     .devices = {device("Mic", {{1, 8000, 48000, SampleFormat::I8}, {4, 8000, 22050, SampleFormat::I16}},
                        DefaultInputConfig{1, 16000, SampleFormat::I8})},
     .default_index = 0,
     .request = {},
     .device = "\"Mic\"",
     .stream = {16000, 4},
     .format = SampleFormat::I16,
     .logs = {"WARN Requested 1 channel(s) but device provides 4. Downmixing to mono."}},
    {.name = "two_channels_on_a_mono_device_use_the_device_channels",
     .devices = {device("Mic", {{1, 8000, 48000, SampleFormat::I16}}, DefaultInputConfig{1, 48000, SampleFormat::I16})},
     .default_index = 0,
     .request = {.channels = 2},
     .device = "\"Mic\"",
     .stream = {48000, 1},
     .logical_channels = 1,
     .logs = {"WARN Requested 2 channel(s) but device provides 1. Using device channels."}},
    {.name = "only_unsupported_formats_fail",
     .devices = {device("Mic", {{1, 8000, 48000, SampleFormat::I8}, {1, 8000, 48000, SampleFormat::U32}},
                        DefaultInputConfig{1, 16000, SampleFormat::U8})},
     .default_index = 0,
     .request = {},
     .error = "Audio error: No supported input config found"},
    {.name = "unreadable_configs_of_the_default_fail",
     .devices = {{.name = "Mic", .ranges_error = "server went away"}},
     .default_index = 0,
     .request = {},
     .error = "Audio error: Failed to get supported configs: server went away"},
};

class AudioEngineSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(AudioEngineSelectionTest, ChoosesDeviceAndConfiguration) {
  const SelectionCase& c = GetParam();
  ASSERT_TRUE(captured_log().installed());
  FakeAudioDeviceHost host;
  std::vector<std::shared_ptr<FakeAudioDevice>> added;
  for (const auto& script : c.devices) added.push_back(host.add_device(script));
  // With index -1 the host is left without a default input, so a name that matches nothing has no
  // fallback.
  if (c.default_index >= 0) host.set_default_input(added[static_cast<std::size_t>(c.default_index)]);

  const auto mark = captured_log().mark();
  // The selection happens entirely within create(), so its log lines are complete as soon as this
  // returns.
  auto engine = AudioEngine::create(host, c.request, "/unused");
  const auto logs = captured_log().texts_since(mark, kSelectionLogTarget);

  if (!c.error.empty()) {
    ASSERT_FALSE(engine.has_value());
    EXPECT_EQ(engine.error().to_string(), c.error);
  } else {
    ASSERT_TRUE(engine.has_value()) << engine.error().to_string();
    EXPECT_EQ((*engine)->stream_config(), c.stream);
    EXPECT_EQ((*engine)->sample_format(), c.format);
    EXPECT_EQ((*engine)->config().channels, c.logical_channels);
    // The configuration is updated to the rate really opened, for example 44100 after a request
    // for 16000, so that later users of config() do not calculate with the wrong rate.
    EXPECT_EQ((*engine)->config().sample_rate, c.stream.sample_rate);
    // The requested name is kept as given, with its spaces and case, even when the engine fell
    // back to the default device. The device really used is visible in the log.
    EXPECT_EQ((*engine)->config().device_name, c.request.device_name);
    EXPECT_EQ((*engine)->capture_state(), CaptureState::Idle);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "INFO Using audio device: " + c.device), logs.end())
        << ::testing::PrintToString(logs);
  }
  auto at = logs.begin();
  for (const auto& expected : c.logs) {
    // Each search begins at the previous match, so a line logged before that point does not count,
    // while other lines may lie in between. A missing line leaves the position at the end, and the
    // rows's remaining lines are then reported as missing too.
    at = std::find(at, logs.end(), expected);
    EXPECT_NE(at, logs.end()) << expected << " in " << ::testing::PrintToString(logs);
  }
  // Searches the complete log of the creation, whatever the order.
  for (const auto& unexpected : c.absent_logs) {
    EXPECT_EQ(std::find(logs.begin(), logs.end(), unexpected), logs.end()) << unexpected;
  }
}

// GoogleTest allows only letters, digits and underscores in these names and requires them to be
// unique, so row names must keep to that.
INSTANTIATE_TEST_SUITE_P(Devices, AudioEngineSelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return info.param.name; });

// The named device exists and is even the default, but without a list it cannot be matched.
// Creation treats this as a name not found and goes on with the default, which the host supplies
// without enumerating.
TEST(AudioEngineDevicesTest, EnumerationFailureFallsBackToTheDefault) {
  FakeAudioDeviceHost host;
  host.set_default_input(host.add_device(mono_mic("USB Mic")));
  host.fail_enumeration("server not reachable");
  const auto mark = captured_log().mark();
  auto engine = AudioEngine::create(host, {.device_name = "USB Mic"}, "/unused");
  ASSERT_TRUE(engine.has_value());
  EXPECT_TRUE(captured_log().contains_since(mark, not_found("USB Mic"), kSelectionLogTarget));
}

// The list leaves out devices without input configurations and those whose name or configurations
// cannot be read; one bad device does not fail the whole list. "Line In" stays with nothing but a
// U8 range, so having an input configuration is enough, whatever its format.
TEST(AudioEngineDevicesTest, ListsInputDevicesInLayerOrder) {
  FakeAudioDeviceHost host;
  host.add_device(mono_mic("USB Mic"));
  host.add_device(device("HDMI Output", {}));
  host.add_device({.name = "Nameless", .name_error = "no name", .ranges = {{1, 8000, 48000, SampleFormat::I16}}});
  host.add_device({.name = "Broken", .ranges_error = "gone"});
  host.add_device(device("Line In", {{2, 44100, 44100, SampleFormat::U8}}));
  AudioEngineFactory factory(host);

  auto names = factory.list_devices();
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"USB Mic", "Line In"}));

  // Unlike creating an engine, listing has no fallback, so here the same enumeration failure
  // reaches the caller as an error.
  host.fail_enumeration("server not reachable");
  auto failed = factory.list_devices();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "Audio error: Failed to enumerate devices: server not reachable");
}

TEST(AudioEngineDevicesTest, FactoryCreatesEnginesWithTheChosenConfiguration) {
  FakeAudioDeviceHost host;
  host.set_default_input(
      host.add_device(device("Mic", {{2, 44100, 48000, SampleFormat::F32}}, DefaultInputConfig{2, 48000, SampleFormat::F32})));
  AudioEngineFactory factory(host);
  auto engine = factory.create({}, "/recordings");
  ASSERT_TRUE(engine.has_value());
  // The empty request asks for 16000 Hz mono. This device has neither, so its default of 48000 Hz
  // stereo is opened, and config() still reports one channel because of the downmix.
  EXPECT_EQ((*engine)->sample_rate(), 48000u);
  EXPECT_EQ((*engine)->config().channels, 1);

  // Removes the default while the microphone stays registered: without a name in the request, the
  // engine does not pick some other device by itself.
  host.set_default_input(nullptr);
  auto none = factory.create({}, "/recordings");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "Audio error: No input device available");
  EXPECT_EQ(none.error().kind(), error::ErrorKind::AudioDeviceUnavailable) << "a later start may find a device";

  // The message is the general one for unreadable configurations, so only the kind tells the
  // caller that the device has gone. It must match the kind for having no device, so that both can
  // be handled alike.
  host.set_default_input(host.add_device({.name = "Gone",
                                          .ranges_error = "source went away",
                                          .failures_say_device_gone = true}));
  auto gone = factory.create({}, "/recordings");
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().to_string(), "Audio error: Failed to get supported configs: source went away");
  EXPECT_EQ(gone.error().kind(), error::ErrorKind::AudioDeviceUnavailable);
}

}  // namespace
}  // namespace orlix::audio::testing
