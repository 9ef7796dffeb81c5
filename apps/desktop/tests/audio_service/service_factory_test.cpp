// The application's service factory: releasing the last handle never waits for the audio thread, and the
// factory's end waits until a live capture has been secured.
#include "audio_service/service_factory.h"

#include <gtest/gtest.h>

#include "audio_service_harness.h"

namespace orlix::audio_service::testing {
namespace {

TEST(ServiceFactory, ReleasingTheLastHandleLeavesTheShutdownToTheFactory) {
  orlix::testing::TempDir dir;
  auto engine = std::make_shared<FakeEngineScript>();
  auto factory = std::make_unique<ServiceFactory>(std::make_shared<FakeEngineFactory>(engine), nullptr);
  auto handle = factory->create(contracts::AudioServiceConfig{.preferred_device = "USB Mic"}, dir.path());
  ASSERT_TRUE(handle);
  auto* service = dynamic_cast<AudioService*>(handle->get());
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(reply_text(service->start("user_1", "voice-note", CaptureMode::MicOnly)), "ok");
  ASSERT_EQ(engine->created.size(), 1u);
  EXPECT_EQ(engine->created[0].device_name, "USB Mic");
  EXPECT_EQ(engine->created[0].sample_rate, 16000u);
  EXPECT_EQ(engine->created[0].chunk_duration_ms, 100u);
  EXPECT_TRUE(engine->created[0].vad_enabled);

  engine->hold_stop = true;
  handle->reset();  // returns although the audio thread is held inside the engine's stop
  engine->wait_stop_entered();
  engine->release_stop();
  factory.reset();  // waits for the shutdown
  std::size_t finalized = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / ".recovery")) {
    if (entry.path().filename().string().ends_with(".recovery.json")) ++finalized;
  }
  EXPECT_EQ(finalized, 1u);
  EXPECT_EQ(engine->live_engines, 0);
}

}  // namespace
}  // namespace orlix::audio_service::testing
