// External PCM at the service: the 32000-sample limit, back-pressure, and the drop count that travels with
// the next chunk that gets through.
#include "audio_service/push_samples_sender.h"

#include <gtest/gtest.h>

#include "audio_service_harness.h"

namespace orlix::audio_service::testing {
namespace {

// Pushes chunks of chosen lengths into a bounded channel of two, first through the sender and then
// through the service, which turns outcomes into error texts. A rejected chunk adds its length to
// a pending count, and the next accepted chunk carries that count in dropped_before and sets it
// back to zero. The tests hold the receiving end themselves, so their order of pushes and receives
// decides when the channel is full.
std::vector<std::int16_t> samples(std::size_t n) { return std::vector<std::int16_t>(n, 7); }

TEST(PushSamplesSender, CountsWhatItDropsUntilAChunkGetsThrough) {
  auto [tx, rx] = audio::make_bounded_channel<ExternalPcmChunk>(2);
  PushSamplesSender sender(std::move(tx));
  EXPECT_EQ(sender.push(samples(32001)), PushOutcome::Rejected);
  EXPECT_EQ(sender.dropped_pending(), 32001u);
  EXPECT_EQ(sender.push(samples(32000)), PushOutcome::Accepted);
  EXPECT_EQ(sender.dropped_pending(), 0u);
  EXPECT_EQ(sender.push(samples(10)), PushOutcome::Accepted);  // the channel is full now
  EXPECT_EQ(sender.push(samples(50)), PushOutcome::Rejected);
  EXPECT_EQ(sender.push(samples(100)), PushOutcome::Rejected);
  // Rejections add up: 50 + 100.
  EXPECT_EQ(sender.dropped_pending(), 150u);

  auto first = rx.recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->samples.size(), 32000u);
  EXPECT_EQ(first->dropped_before, 32001u);
  EXPECT_EQ(rx.recv()->dropped_before, 0u);
  EXPECT_EQ(sender.push(samples(1)), PushOutcome::Accepted);
  EXPECT_EQ(rx.recv()->dropped_before, 150u);
}

TEST(PushSamplesSender, AClosedChannelKeepsTheEarlierCountOnly) {
  auto [tx, rx] = audio::make_bounded_channel<ExternalPcmChunk>(2);
  PushSamplesSender sender(std::move(tx));
  EXPECT_EQ(sender.push(samples(40000)), PushOutcome::Rejected);
  // Closes the receiving end; the 10 samples pushed next are not counted, so the total stays 40000
  // instead of 40010.
  rx.reset();
  EXPECT_EQ(sender.push(samples(10)), PushOutcome::Closed);
  EXPECT_EQ(sender.dropped_pending(), 40000u);
}

TEST(AudioServicePushChunk, TurnsOutcomesIntoErrors) {
  auto [tx, rx] = audio::make_bounded_channel<ExternalPcmChunk>(2);
  AudioServiceHarness h(std::nullopt, PushSamplesSender(std::move(tx)));
  const struct {
    std::size_t count;
    std::string expect;
  } steps[] = {
      {32000, "ok"},
      {32001, "Validation error: PCM chunk exceeds the 32000-sample limit"},
      {100, "ok"},
      {100, "Audio error: Audio input is temporarily backpressured"},
  };
  // The steps share one channel, so their order matters: 32000 takes the first place, 32001 fails
  // on size, 100 takes the second place and the last 100 finds none.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.count);
    EXPECT_EQ(reply_text(h.service->push_chunk(samples(s.count))), s.expect);
  }
  EXPECT_EQ(rx.recv()->dropped_before, 0u);
  EXPECT_EQ(rx.recv()->dropped_before, 32001u);
  rx.reset();
  EXPECT_EQ(reply_text(h.service->push_chunk(samples(1))), "Audio error: Audio thread not running");
}

TEST(AudioServicePushChunk, AServiceWithoutExternalInputRefuses) {
  AudioServiceHarness h;
  EXPECT_EQ(reply_text(h.service->push_chunk(samples(1))),
            "Audio error: External PCM is unavailable on this audio service");
}

}  // namespace
}  // namespace orlix::audio_service::testing
