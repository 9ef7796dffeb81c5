/*
 * Checks how sample formats and device shapes map to the sound server's, then drives the
 * PulseAudio device host against a private server. The first two tests call plain functions and
 * need no server, while the fixture starts a fresh one for each of its tests and skips where one
 * cannot run. Samples travel from the server's FIFO microphone through the stream callback into
 * storage that the test thread waits on, so both sides share it under a lock. The last test swaps
 * PULSE_SERVER for a dead socket path and puts the old value back at its end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orlix/audio/platform/pulse_audio.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "platform/linux/pulse_device.h"
#include "platform/linux/pulse_sample_format.h"
#include "pulse_test_support.h"

namespace orlix::audio::testing {
namespace {

TEST(PulseSampleFormatTest, MapsTheFormatsBothServerAndLayerKnow) {
  struct Case {
    SampleFormat format;
    std::optional<pa_sample_format_t> pulse;
  };
  // The NE constants follow the byte order of the machine, so the table holds on little-endian and
  // big-endian hosts alike. A nullopt marks a format that has no server counterpart.
  const Case cases[] = {
      {SampleFormat::F32, PA_SAMPLE_FLOAT32NE}, {SampleFormat::I16, PA_SAMPLE_S16NE},
      {SampleFormat::I32, PA_SAMPLE_S32NE},     {SampleFormat::U8, PA_SAMPLE_U8},
      {SampleFormat::F64, std::nullopt},        {SampleFormat::U16, std::nullopt},
      {SampleFormat::I8, std::nullopt},         {SampleFormat::I64, std::nullopt},
      {SampleFormat::U32, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    EXPECT_EQ(pulse::to_pulse_format(c.format), c.pulse);
    // The way back is tried only for mapped formats, since a nullopt leaves no server format to
    // convert.
    if (c.pulse) {
      EXPECT_EQ(pulse::from_pulse_format(*c.pulse), c.format);
    }
  }
  // Packed 24-bit samples are known to the server but have no type in this layer, so they map to
  // nothing.
  EXPECT_EQ(pulse::from_pulse_format(PA_SAMPLE_S24LE), std::nullopt);
}

TEST(PulseDeviceRangesTest, OwnChannelsThenMonoInSixteenBitAndFloat) {
  const pa_sample_spec stereo{PA_SAMPLE_S24LE, 48000, 2};
  // The order is part of the check: the source's own channel count comes before mono, and I16
  // before F32 within each. The rates run from 1 to PA_RATE_MAX and are not tied to the source's
  // 48000.
  const std::vector<SupportedInputRange> expected = {
      {2, 1, PA_RATE_MAX, SampleFormat::I16},
      {2, 1, PA_RATE_MAX, SampleFormat::F32},
      {1, 1, PA_RATE_MAX, SampleFormat::I16},
      {1, 1, PA_RATE_MAX, SampleFormat::F32},
  };
  EXPECT_EQ(pulse::supported_ranges(stereo), expected);
  // For a mono source the own-channel and mono ranges coincide, and they must be listed once: two
  // entries, not four.
  EXPECT_EQ(pulse::supported_ranges({PA_SAMPLE_S16LE, 16000, 1}).size(), 2u);
  // The server converts whatever the source has; a format without a type here is offered as float.
  EXPECT_EQ(pulse::default_config(stereo), (DefaultInputConfig{2, 48000, SampleFormat::F32}));
  // 16-bit samples do have a type here, so the source's format is kept instead of falling back to
  // float.
  EXPECT_EQ(pulse::default_config({PA_SAMPLE_S16NE, 16000, 1}), (DefaultInputConfig{1, 16000, SampleFormat::I16}));
}

class PulseDeviceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp returns at once and keeps the test body from running, so
    // the bodies may use server_ and host_ without a null check.
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    server_ = std::move(*started);
    // The factory takes no server address, so the host is made only after the private server is
    // up.
    host_ = make_pulse_device_host();
  }

  // Declared before host_ and therefore destroyed after it: the host does not outlive the server
  // it talks to.
  std::unique_ptr<PrivatePulseServer> server_;
  std::unique_ptr<AudioDeviceHost> host_;
};

TEST_F(PulseDeviceHostTest, ListsRealInputsAndTheDefaultOne) {
  auto devices = host_->devices();
  ASSERT_TRUE(devices) << devices.error().to_string();
  // The null output's monitor is left out: only the FIFO microphone remains.
  ASSERT_EQ(devices->size(), 1u);
  auto name = devices->front()->name();
  ASSERT_TRUE(name);
  // The server's description of the source contains the FIFO's full path, so the expected name is
  // built from this server's folder.
  EXPECT_EQ(*name, "Unix FIFO source " + (server_->folder() / "mic.fifo").string());

  auto device = host_->default_input_device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(*device->name(), *name);
  auto config = device->default_input_config();
  ASSERT_TRUE(config) << config.error().to_string();
  EXPECT_EQ(*config, (DefaultInputConfig{1, 16000, SampleFormat::I16}));
  auto ranges = device->supported_input_configs();
  ASSERT_TRUE(ranges);
  EXPECT_EQ(*ranges, pulse::supported_ranges({PA_SAMPLE_S16NE, 16000, 1}));
}

TEST_F(PulseDeviceHostTest, RecordsTheMicrophoneBitExact) {
  auto device = host_->default_input_device();
  ASSERT_NE(device, nullptr);
  // The stream's callbacks hold references to these locals. They are declared before the stream so
  // that they outlive it, even when an assertion leaves the test early.
  SampleCollector collected;
  // Starts with a format that was not asked for, so the I16 check below passes only if a block has
  // overwritten it.
  SampleFormat delivered_format = SampleFormat::U8;
  auto stream = device->build_input_stream(
      {16000, 1}, SampleFormat::I16,
      [&](const SampleBlock& block) {
        delivered_format = block.format;
        collected.append(block.bytes, block.sample_count * sizeof(std::int16_t));
      },
      [&](const std::string& message) { collected.note_error(message); });
  ASSERT_TRUE(stream) << stream.error().to_string();
  ASSERT_TRUE((*stream)->play());

  // One second at 16 kHz. The values begin -29999, -22081, -14161 and are all odd, so zeros from
  // silence cannot be part of a match.
  const auto pattern = counting_pattern(16000);
  server_->feed_microphone(pattern, /*paced=*/false);
  ASSERT_TRUE(server_->wait_microphone_fed());
  // Looks for the pattern as one unbroken run instead of comparing whole recordings, because
  // silence may come before or after it. A lost or altered sample breaks the run.
  EXPECT_TRUE(collected.wait_until([&](const auto& samples, const auto&) { return contains(samples, pattern); }))
      << "recorded " << collected.samples().size() << " samples";
  EXPECT_EQ(delivered_format, SampleFormat::I16);

  // Destroying the stream closes it. The block count taken right afterwards has to stay the same
  // through a second feed, which shows that no callback runs once the destructor has returned.
  stream->reset();
  const std::size_t blocks_after_close = collected.blocks();
  server_->feed_microphone(pattern, /*paced=*/false);
  ASSERT_TRUE(server_->wait_microphone_fed());
  EXPECT_EQ(collected.blocks(), blocks_after_close);
  EXPECT_TRUE(collected.errors().empty());
}

TEST_F(PulseDeviceHostTest, ConvertsToFloatWhenAsked) {
  auto device = host_->default_input_device();
  ASSERT_NE(device, nullptr);
  std::mutex mutex;
  std::vector<float> samples;
  auto stream = device->build_input_stream(
      {16000, 1}, SampleFormat::F32,
      [&](const SampleBlock& block) {
        std::lock_guard lock(mutex);
        const auto* floats = static_cast<const float*>(block.bytes);
        samples.insert(samples.end(), floats, floats + block.sample_count);
      },
      nullptr);
  ASSERT_TRUE(stream) << stream.error().to_string();
  ASSERT_TRUE((*stream)->play());
  // 16384 / 32768 is exactly 0.5, so the floats can be compared for equality. 3200 samples are 200
  // ms at 16 kHz.
  server_->feed_microphone(std::vector<std::int16_t>(3200, 16384), /*paced=*/false);
  ASSERT_TRUE(server_->wait_microphone_fed());
  // Polls for at most 300 * 20 ms = 6 s. The lock lives only in the inner block, so the callback
  // can append while this thread sleeps.
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard lock(mutex);
      if (std::count(samples.begin(), samples.end(), 0.5f) >= 3200) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::lock_guard lock(mutex);
  EXPECT_GE(std::count(samples.begin(), samples.end(), 0.5f), 3200);
}

TEST_F(PulseDeviceHostTest, RefusesFormatsAndShapesTheServerCannotRecord) {
  auto device = host_->default_input_device();
  ASSERT_NE(device, nullptr);
  struct Case {
    StreamConfig config;
    SampleFormat format;
    std::string error;
  };
  // The first two cases have a valid shape and fail on the format; the last two have a valid
  // format and fail on a zero rate or channel count.
  const Case cases[] = {
      {{16000, 1}, SampleFormat::U16, "Audio error: sample format not supported by the sound server: U16"},
      {{16000, 1}, SampleFormat::F64, "Audio error: sample format not supported by the sound server: F64"},
      {{0, 1}, SampleFormat::I16, "Audio error: the sound server cannot record 0 Hz with 1 channels"},
      {{16000, 0}, SampleFormat::I16, "Audio error: the sound server cannot record 16000 Hz with 0 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Null callbacks are enough, because each request must be refused before there is anything to
    // deliver.
    auto stream = device->build_input_stream(c.config, c.format, nullptr, nullptr);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().to_string(), c.error);
  }
}

TEST_F(PulseDeviceHostTest, AVanishedMicrophoneIsReportedAsNoLongerAvailable) {
  auto device = host_->default_input_device();
  ASSERT_NE(device, nullptr);
  SampleCollector collected;
  auto stream = device->build_input_stream(
      {16000, 1}, SampleFormat::I16, [&](const SampleBlock& b) { collected.append(b.bytes, b.sample_count * 2); },
      [&](const std::string& message) { collected.note_error(message); });
  ASSERT_TRUE(stream) << stream.error().to_string();
  ASSERT_TRUE((*stream)->play());

  // Unloading the module removes the microphone under a running stream. An exit status of 0 is
  // required, or the wait below would have nothing to wait for.
  auto unloaded = server_->run({"pactl", "unload-module", "module-pipe-source"});
  ASSERT_TRUE(unloaded);
  ASSERT_EQ(*unloaded, 0);
  EXPECT_TRUE(collected.wait_until([](const auto&, const auto& errors) { return !errors.empty(); }));
  // The callback gets the bare text, while errors returned from calls carry the prefix "Audio
  // error: " in front of the same words.
  EXPECT_EQ(collected.errors(), std::vector<std::string>{"device no longer available: mic"});

  const std::string gone = "Audio error: device no longer available: mic";
  // The device object was obtained before the loss. It stays usable and has to answer with an
  // error instead of the ranges it could have given earlier.
  auto configs = device->supported_input_configs();
  ASSERT_FALSE(configs);
  EXPECT_EQ(configs.error().to_string(), gone);
  auto again = device->build_input_stream({16000, 1}, SampleFormat::I16, nullptr, nullptr);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), gone);
  // Having no microphone is not a failure of the host: the default is null and the list is empty
  // but successful.
  EXPECT_EQ(host_->default_input_device(), nullptr);
  auto devices = host_->devices();
  ASSERT_TRUE(devices);
  EXPECT_TRUE(devices->empty());
}

TEST(PulseDeviceHostWithoutServerTest, SaysTheDeviceIsNotAvailable) {
  const char* old = std::getenv("PULSE_SERVER");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards `old` only
  // tells whether the variable was set at all, which separates an unset variable from an empty
  // one.
  const std::string saved = old ? old : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/orlix-test/native", 1);
  auto host = make_pulse_device_host();
  auto devices = host->devices();
  ASSERT_FALSE(devices);
  EXPECT_NE(devices.error().to_string().find("device not available: cannot reach the sound server"),
            std::string::npos)
      << devices.error().to_string();
  // This call has no error channel, so an unreachable server looks the same as a missing
  // microphone; devices() gives the reason.
  EXPECT_EQ(host->default_input_device(), nullptr);
  if (old) {
    ::setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
}

}  // namespace
}  // namespace orlix::audio::testing
