/*
 * Checks the three means by which threads share data here: a watch channel that holds the newest
 * value, a bounded queue that keeps its values in order, and a read-write lock. Where a wait must
 * end, a second thread does the waiting and the test's own thread ends it by dropping the sender,
 * requesting a stop or releasing a guard. The joins are checks too: a wait that did not end would
 * hang the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "contracts/channel.h"
#include "app/rw_lock.h"
#include "contracts/watch.h"

namespace orlix::app {
namespace {

TEST(Watch, ReceiverSeesOnlyTheNewestValue) {
  auto [tx, rx] = contracts::watch_channel<std::string>("initial");
  EXPECT_FALSE(rx.has_changed()) << "the first receiver has seen the initial value";
  tx.send("a");
  tx.send("b");
  ASSERT_TRUE(rx.changed());
  EXPECT_EQ(rx.borrow_and_update(), "b");
  EXPECT_FALSE(rx.has_changed());

  auto copy = rx;  // keeps the seen version
  tx.send("c");
  EXPECT_TRUE(copy.has_changed());
  EXPECT_EQ(copy.borrow_and_update(), "c");
  EXPECT_TRUE(rx.has_changed()) << "copies track what they have seen on their own";
}

TEST(Watch, AnUnseenValueOutlivesTheSender) {
  auto [tx, rx] = contracts::watch_channel<int>(0);
  {
    auto moved = std::move(tx);
    moved.send(7);
  }
  ASSERT_TRUE(rx.changed()) << "the last value is still delivered";
  EXPECT_EQ(rx.borrow_and_update(), 7);
  EXPECT_FALSE(rx.changed()) << "then the closed channel ends the wait";
}

TEST(Watch, WaitEndsWhenTheSenderGoesAway) {
  auto [tx, rx] = contracts::watch_channel<int>(0);
  // The waiter may begin before or after the sender is gone; both orders must give false.
  std::thread waiter([rx]() mutable { EXPECT_FALSE(rx.changed()); });
  { auto gone = std::move(tx); }
  waiter.join();
}

TEST(Watch, WaitEndsOnStopRequest) {
  auto [tx, rx] = contracts::watch_channel<int>(0);
  std::stop_source stop;
  // tx lives on to the end of the test, so the stop alone can end this wait.
  std::thread waiter([rx, token = stop.get_token()]() mutable { EXPECT_FALSE(rx.changed(token)); });
  stop.request_stop();
  waiter.join();
}

TEST(Channel, KeepsOrderRefusesWhenFullAndDrainsAfterClose) {
  Channel<int> ch(2);
  EXPECT_TRUE(ch.try_send(1));
  EXPECT_TRUE(ch.send(2));
  EXPECT_FALSE(ch.try_send(3)) << "full";
  ch.close();
  EXPECT_FALSE(ch.try_send(4)) << "closed";
  EXPECT_EQ(ch.receive(), 1);
  EXPECT_EQ(ch.receive(), 2);
  EXPECT_EQ(ch.receive(), std::nullopt);
}

TEST(Channel, SenderWaitsForRoomAndReceiverForValues) {
  Channel<int> ch(1);
  std::thread producer([&] {
    // With room for one value the two sides run nearly in step. The close after the last send is
    // what makes receive() come back empty and ends the loop below.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(ch.send(i));
    ch.close();
  });
  int expected = 0;
  while (auto v = ch.receive()) EXPECT_EQ(*v, expected++);
  EXPECT_EQ(expected, 100);
  producer.join();
}

TEST(RwLock, ReadersShareAndWritersAreAlone) {
  struct Counter {
    int value = 0;
    int copy = 0;
  };
  RwLock<Counter> lock;
  std::vector<std::thread> threads;
  std::atomic<int> torn{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        {
          // This guard must be gone before the read below, or the thread would wait for itself.
          auto w = lock.write();
          ++w->value;
          w->copy = w->value;
        }
        auto r = lock.read();
        if (r->value != r->copy) ++torn;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(lock.read()->value, 8000);
}

TEST(RwLock, AWaitingWriterKeepsNewReadersOut) {
  RwLock<int> lock(0);
  auto first_reader = std::make_unique<RwLock<int>::ReadGuard>(lock.read());
  std::thread writer([&] {
    auto w = lock.write();
    *w = 1;
  });
  while (lock.waiting_writers() == 0) std::this_thread::yield();
  // This reader arrives while the writer waits for the first reader: it must come after the writer.
  std::thread late_reader([&] { EXPECT_EQ(*lock.read(), 1); });
  // The writer waits for this guard and the late reader for the writer, so the release has to come
  // before both joins.
  first_reader.reset();
  writer.join();
  late_reader.join();
}

}  // namespace
}  // namespace orlix::app
