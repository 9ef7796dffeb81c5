// The audio commands through the dispatcher, with an application state whose audio service runs on scripted
// engines (and, where a case needs it, an external PCM input whose receiver the test holds).
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../audio_service/fake_microphone_engine.h"
#include "audio_service/audio_service.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

using audio_service::ExternalPcmChunk;

// Builds real audio services on scripted engines; with `capacity`, each gets an external input whose
// receiver stays here.
class ScriptedAudioFactory : public contracts::AudioServiceFactory {
 public:
  explicit ScriptedAudioFactory(std::optional<std::size_t> capacity) : capacity_(capacity) {}
  Result<std::shared_ptr<contracts::AudioService>> create(const contracts::AudioServiceConfig&,
                                                    const std::filesystem::path& dir) override {
    if (failing) return error::Error::audio("No input device");
    std::optional<audio_service::PushSamplesSender> push;
    if (capacity_) {
      auto [tx, rx] = audio::make_bounded_channel<ExternalPcmChunk>(*capacity_);
      push.emplace(std::move(tx));
      pcm = std::move(rx);
    }
    service = audio_service::AudioService::create(
        {.engines = std::make_shared<audio_service::testing::FakeEngineFactory>(engine), .recordings_dir = dir},
        std::move(push));
    return std::shared_ptr<contracts::AudioService>(service);
  }
  Result<std::vector<std::string>> list_input_devices() override { return std::vector<std::string>{}; }

  bool failing = false;
  std::shared_ptr<audio_service::testing::FakeEngineScript> engine =
      std::make_shared<audio_service::testing::FakeEngineScript>();
  std::shared_ptr<audio_service::AudioService> service;
  audio::Receiver<ExternalPcmChunk> pcm;

 private:
  std::optional<std::size_t> capacity_;
};

// The command test application over the scripted audio factory.
struct AudioApp {
  explicit AudioApp(std::optional<std::size_t> capacity, bool no_service = false)
      : audio(capacity), failing_set((audio.failing = no_service)) {}
  std::string call(std::string_view command, std::string_view args) { return app.call(command, args); }

  ScriptedAudioFactory audio;
  bool failing_set;  // set before the app below creates its audio service
  TestApp app{&audio};
};

std::string pcm_args(std::size_t bytes, std::uint8_t value = 1) {
  std::string args = R"({"pcm":[)";
  for (std::size_t i = 0; i < bytes; ++i) args += (i ? "," : "") + std::to_string(value);
  return args + "]}";
}

TEST(AudioCommands, PushAudioChunkChecksTheBytesBeforeTheService) {
  const struct {
    const char* name;
    bool no_service;
    std::optional<std::size_t> capacity;
    std::string args;
    std::string expect;
  } cases[] = {
      {"empty_without_a_service", true, std::nullopt, R"({"pcm":[]})", "ok:null"},
      {"too_large_without_a_service", true, std::nullopt, pcm_args(64001), "err:PCM chunk exceeds the 64000-byte limit"},
      {"no_service", true, std::nullopt, pcm_args(2), "err:Audio not available"},
      {"service_without_external_input", false, std::nullopt, pcm_args(64000),
       "err:Audio error: External PCM is unavailable on this audio service"},
      {"limit_accepted", false, 4, pcm_args(64000), "ok:null"},
      {"one_byte_over", false, 4, pcm_args(64001), "err:PCM chunk exceeds the 64000-byte limit"},
      {"not_bytes", false, 4, R"({"pcm":[256]})",
       "err:invalid args `pcm` for command `push_audio_chunk`: invalid value: integer `256`, expected u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioApp app(c.capacity, c.no_service);
    EXPECT_EQ(app.call("push_audio_chunk", c.args), c.expect);
  }
}

TEST(AudioCommands, PushAudioChunkDecodesLittleEndianSamples) {
  AudioApp app(4);
  EXPECT_EQ(app.call("push_audio_chunk", R"({"pcm":[52,18,255,255,7]})"), "ok:null");
  auto chunk = app.audio.pcm.recv();
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->samples, (std::vector<std::int16_t>{0x1234, -1})) << "the odd last byte is ignored";
  EXPECT_EQ(app.call("push_audio_chunk", R"({"pcm":[1,0,2]})"), "ok:null");
  EXPECT_EQ(app.audio.pcm.recv()->samples, (std::vector<std::int16_t>{1}));
}

TEST(AudioCommands, PushAudioChunkReportsBackpressure) {
  AudioApp app(2);
  EXPECT_EQ(app.call("push_audio_chunk", pcm_args(8)), "ok:null");
  EXPECT_EQ(app.call("push_audio_chunk", pcm_args(8)), "ok:null");
  EXPECT_EQ(app.call("push_audio_chunk", pcm_args(8)), "err:Audio error: Audio input is temporarily backpressured");
}

TEST(AudioCommands, LevelFollowsTheCapture) {
  AudioApp none(std::nullopt, true);
  EXPECT_EQ(none.call("get_audio_level", "{}"), "ok:0.0");

  AudioApp app(std::nullopt);
  EXPECT_EQ(app.call("get_audio_level", "{}"), "ok:0.0");
  ASSERT_TRUE(app.audio.service->start("user_1", "voice-note", audio_service::CaptureMode::MicOnly));
  auto rx = app.audio.service->chunks();
  audio::CaptureChunk chunk;
  chunk.samples = {1, 2};
  chunk.level = 0.25f;
  ASSERT_TRUE(app.audio.engine->send_chunk(chunk));
  ASSERT_TRUE(rx.changed());
  EXPECT_EQ(app.call("get_audio_level", "{}"), "ok:0.25");
  ASSERT_TRUE(app.audio.service->cancel());
  EXPECT_EQ(app.call("get_audio_level", "{}"), "ok:0.0");
}

TEST(AudioCommands, NativeRecordingIsForTheMobileBuildOnly) {
  AudioApp app(std::nullopt);
  EXPECT_EQ(app.call("start_native_recording", "{}"), "err:native capture is iOS-only");
  EXPECT_EQ(app.call("stop_native_recording", R"({"anything":1})"), "ok:null");
}

}  // namespace
}  // namespace orlix::testing
