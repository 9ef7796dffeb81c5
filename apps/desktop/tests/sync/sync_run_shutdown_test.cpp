// The core ends while a sync run still waits for the service, as when the user quits during a sync: the core's
// end does not wait for the service's answer, and nothing of the run outlives what it uses (the sanitizers
// would report it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "sync/two_sync_devices.h"

namespace orlix::sync::testing {
namespace {

class SyncRunShutdownTest : public TwoSyncDevicesTest {};

TEST_F(SyncRunShutdownTest, TheCoreEndsWhileASyncRunWaitsForItsPull) {
  switch_on(*a_);
  make_note(*a_, 1, "Harbour crane review");
  net::testing::TestGate& held = sync_.hold("POST", "/pull");
  auto answered = std::make_shared<std::atomic<bool>>(false);
  a_->core.dispatcher()->dispatch_or_answer(commands::Invocation{
      "sync_now", *json::parse_value(kSyncNowArgs),
      commands::Responder([answered](const commands::Response&) { answered->store(true); }), {}, "main"});
  held.wait_reached();
  auto ended = std::async(std::launch::async, [this] { a_.reset(); });
  // Bounded only so that a core whose end waits for the service fails here instead of hanging the run.
  const bool ended_while_held = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  held.open();
  ended.get();
  EXPECT_TRUE(ended_while_held) << "the core's end waited for the service's answer";
}

}  // namespace
}  // namespace orlix::sync::testing
