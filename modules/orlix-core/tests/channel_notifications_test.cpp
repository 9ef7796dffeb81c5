// What a channel tells a party that waits on a clock of its own instead of blocking in send() or receive():
// room freed by a receive, a value queued, and the close, each wakes the registrations made before it.
#include "orlix/core/channel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orlix {
namespace {

TEST(ChannelNotifications, EachChangeWakesTheRegistrationsMadeBeforeIt) {
  struct Case {
    const char* name;
    std::function<void(Channel<int>&)> change;
    bool wakes_room;
    bool wakes_arrival;
  };
  const Case cases[] = {
      {"a receive", [](Channel<int>& ch) { ASSERT_TRUE(ch.receive()); }, true, false},
      {"a send", [](Channel<int>& ch) { ASSERT_TRUE(ch.send(2)); }, false, true},
      {"a try_send", [](Channel<int>& ch) { ASSERT_TRUE(ch.try_send(2)); }, false, true},
      {"the close", [](Channel<int>& ch) { ch.close(); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel<int> ch(2);
    ASSERT_TRUE(ch.try_send(1));
    auto room = ch.room_changes().register_waiter();
    auto arrival = ch.arrivals().register_waiter();
    c.change(ch);
    EXPECT_EQ(room.woken(), c.wakes_room);
    EXPECT_EQ(arrival.woken(), c.wakes_arrival);
    // Registrations made after the change are not woken by it.
    EXPECT_FALSE(ch.room_changes().register_waiter().woken());
    EXPECT_FALSE(ch.arrivals().register_waiter().woken());
  }
}

// A receiver asleep on a registration when the channel goes (a session dropped under its preview pump) ends
// its wait later without touching the channel.
TEST(ChannelNotifications, ARegistrationMayOutliveItsChannel) {
  auto ch = std::make_unique<Channel<int>>(1);
  auto arrival = ch->arrivals().register_waiter();
  ch.reset();
  EXPECT_FALSE(arrival.woken());
}

}  // namespace
}  // namespace orlix
