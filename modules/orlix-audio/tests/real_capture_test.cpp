// Recording a spoken sentence for real: the sentence is played into the private sound server's microphone (or
// its output, for system audio) and captured through the engine (or the system-audio stream) on the
// sound-server layer, as the application does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "orlix/audio/engine/audio_engine.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/platform/pulse_audio.h"
#include "orlix/audio/system/system_audio_stream.h"
#include "orlix/audio/testing/private_pulse_server.h"
#include "orlix/audio/testing/wav_samples.h"

namespace orlix::audio::testing {
namespace {

std::vector<std::int16_t> spoken_sentence() { return wav_samples(fs::path(ORLIX_AUDIO_FIXTURES_DIR) / "speech_16k.wav"); }

class RealCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
    auto started = PrivatePulseServer::start();
    ASSERT_TRUE(started) << started.error().to_string();
    server_ = std::move(*started);
    sentence_ = spoken_sentence();
    ASSERT_GT(sentence_.size(), 16000u);
  }

  std::unique_ptr<PrivatePulseServer> server_;
  std::vector<std::int16_t> sentence_;
  TempDir tmp_;
};

TEST_F(RealCaptureTest, EngineRecordsTheSpokenSentenceFromTheMicrophone) {
  auto host = make_pulse_device_host();
  const fs::path recordings = tmp_.path() / "recordings";
  auto engine = AudioEngine::create(*host, AudioConfig{}, recordings);
  ASSERT_TRUE(engine) << engine.error().to_string();
  auto started = (*engine)->start_capture(std::nullopt);
  ASSERT_TRUE(started) << started.error().to_string();

  // Half a second of silence on each side, at the pace of a real microphone.
  std::vector<std::int16_t> spoken(8000, 0);
  spoken.insert(spoken.end(), sentence_.begin(), sentence_.end());
  spoken.resize(spoken.size() + 8000, 0);
  server_->feed_microphone(spoken);
  ASSERT_TRUE(server_->wait_microphone_fed());
  // The last blocks are still on their way through the server.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::size_t chunks = 0;
  std::size_t loud_chunks = 0;
  for (;;) {
    auto received = started->chunks.try_recv();
    if (received.status == BroadcastReceiver<CaptureChunk>::Status::Lagged) continue;
    if (received.status != BroadcastReceiver<CaptureChunk>::Status::Value) break;
    ++chunks;
    EXPECT_EQ(received.value->samples.size(), 1600u);
    if (received.value->level > 0) ++loud_chunks;
  }
  auto result = (*engine)->stop();
  ASSERT_TRUE(result) << result.error().to_string();

  const double fed_ms = spoken.size() * 1000.0 / 16000;
  EXPECT_NEAR(static_cast<double>(result->duration_ms), fed_ms, 150.0);
  EXPECT_GT(result->speech_ratio, 0.0f);
  EXPECT_GE(chunks, static_cast<std::size_t>(fed_ms / 100) - 2);
  EXPECT_GT(loud_chunks, 10u);

  auto info = read_wav_info(result->path);
  ASSERT_TRUE(info) << info.error().to_string();
  EXPECT_TRUE(info->integer_pcm);
  EXPECT_EQ(info->sample_rate_hz, 16000u);
  EXPECT_EQ(info->channels, 1u);
  EXPECT_EQ(info->bits_per_sample, 16u);
  EXPECT_EQ(info->frames, result->samples_written);
  // The recording holds the sentence itself, not just some noise of its length.
  const auto recorded = wav_samples(result->path);
  double energy = 0;
  for (const std::int16_t s : recorded) energy += static_cast<double>(s) * s;
  double expected_energy = 0;
  for (const std::int16_t s : sentence_) expected_energy += static_cast<double>(s) * s;
  EXPECT_NEAR(energy / expected_energy, 1.0, 0.05);
}

TEST_F(RealCaptureTest, SystemAudioStreamHearsWhatIsPlayed) {
  auto source = make_pulse_loopback_source();
  auto stream = SystemAudioStream::start(*source, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();

  auto player = server_->start_playing_into_sink(sentence_, 16000, 1);
  ASSERT_TRUE(player) << player.error().to_string();
  // Pulled every 100 ms as the audio thread does for each microphone chunk.
  std::vector<float> heard;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    auto samples = stream->receiver()->read_samples(1600 * 4);
    heard.insert(heard.end(), samples.begin(), samples.end());
    if (heard.size() >= sentence_.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  auto finished = player->wait();
  ASSERT_TRUE(finished);
  EXPECT_EQ(*finished, 0);
  auto rest = stream->receiver()->read_samples(32000);
  heard.insert(heard.end(), rest.begin(), rest.end());

  EXPECT_EQ(stream->receiver()->verified_sample_rate(), 16000u);
  double heard_energy = 0;
  for (const float s : heard) heard_energy += static_cast<double>(s) * s;
  double played_energy = 0;
  for (const std::int16_t s : sentence_) played_energy += (s / 32767.0) * (s / 32767.0);
  // The null output mixes at 44.1 kHz stereo, so what comes back went through two resamplings: close in
  // energy, not equal sample for sample.
  EXPECT_NEAR(heard_energy / played_energy, 1.0, 0.15);
  ASSERT_TRUE(stream->stop());
  EXPECT_EQ(stream->receiver(), nullptr);
}

}  // namespace
}  // namespace orlix::audio::testing
