/*
 * Checks a bounded queue between threads from both ends: order and refusal at capacity, what each
 * side sees once the other is gone, and blocking sends from several producers. The first three
 * tests run on one thread, so their queue contents are exact at each step.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orlix/audio/engine/bounded_channel.h"

namespace orlix::audio {
namespace {

TEST(BoundedChannelTest, DeliversInOrderAndRefusesBeyondCapacity) {
  auto [tx, rx] = make_bounded_channel<int>(4);
  for (int i = 0; i < 4; ++i) {
    int v = i;
    EXPECT_EQ(tx.try_send(v), SendResult::Sent);
  }
  int extra = 99;
  EXPECT_EQ(tx.try_send(extra), SendResult::Full);
  EXPECT_EQ(extra, 99) << "a refused value stays with the sender";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rx.recv(), i);
  EXPECT_EQ(tx.try_send(extra), SendResult::Sent);
  EXPECT_EQ(rx.recv(), 99);
}

TEST(BoundedChannelTest, EndsForTheReceiverOnceEverySenderIsGoneAndTheQueueIsEmpty) {
  auto [tx, rx] = make_bounded_channel<int>(4);
  // A copy counts as a sender of its own, so both must be reset before recv can report the end.
  Sender<int> second = tx;
  int v = 7;
  ASSERT_EQ(tx.try_send(v), SendResult::Sent);
  tx.reset();
  second.reset();
  EXPECT_EQ(rx.recv(), 7);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(BoundedChannelTest, ClosesForSendersWhenTheReceiverGoesAndDropsWhatWasQueued) {
  auto [tx, rx] = make_bounded_channel<std::shared_ptr<int>>(4);
  auto payload = std::make_shared<int>(1);
  std::shared_ptr<int> queued = payload;
  ASSERT_EQ(tx.try_send(queued), SendResult::Sent);
  // Two owners, not three: the accepted send moved the pointer out of `queued`, leaving `payload`
  // and the queued element.
  EXPECT_EQ(payload.use_count(), 2);
  rx.reset();
  EXPECT_EQ(payload.use_count(), 1);
  std::shared_ptr<int> late = payload;
  EXPECT_EQ(tx.try_send(late), SendResult::Closed);
  EXPECT_FALSE(tx.send(late));
}

TEST(BoundedChannelTest, BlockingSendWaitsForRoomAndManyProducersLoseNothing) {
  auto [tx, rx] = make_bounded_channel<int>(2);
  constexpr int kPerProducer = 2000;
  std::vector<std::thread> producers;
  for (int p = 0; p < 3; ++p) {
    producers.emplace_back([sender = tx, p]() mutable {
      for (int i = 0; i < kPerProducer; ++i) {
        int v = p * kPerProducer + i;
        ASSERT_TRUE(sender.send(v));
      }
    });
  }
  // The original sender must go too, or recv would keep waiting after the producers finish and the
  // loop below would not end.
  tx.reset();
  std::vector<int> last(3, -1);
  int received = 0;
  while (auto v = rx.recv()) {
    // Each value carries its producer: 4001 / 2000 gives producer 2, whose values run from 4000 to
    // 5999.
    const int producer = *v / kPerProducer;
    EXPECT_GT(*v, last[producer]) << "each producer's values arrive in order";
    last[producer] = *v;
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(received, 3 * kPerProducer);
}

}  // namespace
}  // namespace orlix::audio
