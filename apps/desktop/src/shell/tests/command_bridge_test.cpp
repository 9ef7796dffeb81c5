#include "shell/command_bridge.h"

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "shell/bridge_protocol.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace orlix::shell {
namespace {

using namespace std::chrono_literals;
using Script = std::pair<std::uint64_t, std::string>;  // the view and the script run in it

std::string settle(std::uint64_t id, bool ok, const std::string& value) {
  return bridge_reply_script(id, {ok, value});
}

// Drives the bridge as the web view host does. The pages are a queue of the work the bridge posts for the
// GTK thread, which the test runs itself, and a record of the scripts that reached a view. The updater's
// "check" waits until the test releases it, so that a call can be left pending.
class CommandBridgeTest : public ::testing::Test {
 protected:
  CommandBridgeTest()
      : released_(release_.get_future().share()),
        bridge_(runtime_,
                PluginEffects{.version = "9.8.7",
                              .exit = [this](int code) { exits_.push_back(code); },
                              .updater = [released = released_](std::string_view) -> Result<json::Value> {
                                released.wait();
                                return json::Value::parse(R"({"available":false})");
                              }},
                BridgePages{.post =
                                [this](std::function<void()> work) {
                                  std::lock_guard lock(mu_);
                                  posted_.push_back(std::move(work));
                                  posted_cv_.notify_all();
                                },
                            .run_script = [this](std::uint64_t view,
                                                 const std::string& script) { scripts_.emplace_back(view, script); }}) {}
  ~CommandBridgeTest() override {
    release_updater();
    runtime_.shutdown();
  }

  void release_updater() {
    if (!released_flag_) release_.set_value();
    released_flag_ = true;
  }

  // Waits until `count` pieces of work have been posted, then runs them all on this thread. The limit only
  // stops a broken test from hanging.
  void run_posted(std::size_t count) {
    std::deque<std::function<void()>> work;
    {
      std::unique_lock lock(mu_);
      ASSERT_TRUE(posted_cv_.wait_for(lock, 30s, [&] { return posted_.size() >= count; }))
          << posted_.size() << " of " << count << " answers posted";
      work.swap(posted_);
    }
    for (auto& w : work) w();
  }

  std::size_t posted_count() {
    std::lock_guard lock(mu_);
    return posted_.size();
  }

  app::Runtime runtime_;
  std::promise<void> release_;
  std::shared_future<void> released_;
  bool released_flag_ = false;
  std::vector<int> exits_;
  std::mutex mu_;
  std::condition_variable posted_cv_;
  std::deque<std::function<void()>> posted_;
  std::vector<Script> scripts_;
  CommandBridge bridge_;
};

TEST_F(CommandBridgeTest, MessagesWithoutThePageTokenCanNeitherCallNorSettleAnything) {
  const std::string token = bridge_.begin_page_load(1);
  bridge_.handle_message(1, token + R"({"id":1,"cmd":"plugin:updater|check"})");

  // What a frame of another site can post while the page's call 1 is pending.
  std::string wrong = token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  const std::string refused[] = {
      R"({"id":1,"cmd":""})",
      R"({"id":1,"cmd":"plugin:process|exit"})",
      R"({"id":1,"cmd":"plugin:process|exit","token":")" + token + "\"}",
      " " + token + R"({"id":1,"cmd":"plugin:process|exit"})",
      wrong + R"({"id":1,"cmd":"plugin:process|exit"})",
      token.substr(0, token.size() - 1),
      "",
      std::string(10000, 'x'),
  };
  for (const auto& message : refused) bridge_.handle_message(1, message);
  EXPECT_EQ(posted_count(), 0u) << "nothing answers a message without the token";
  EXPECT_TRUE(exits_.empty());

  release_updater();
  run_posted(1);
  EXPECT_EQ(scripts_, (std::vector<Script>{{1, settle(1, true, R"({"available":false})")}}))
      << "call 1 is settled once, by its own answer";
}

TEST_F(CommandBridgeTest, EachLoadHasItsOwnTokenAndAnEarlierLoadsAnswersAreDropped) {
  const std::string first = bridge_.begin_page_load(1);
  bridge_.handle_message(1, first + R"({"id":1,"cmd":"plugin:updater|check"})");  // left pending

  // The page loads again; its calls are numbered from 1 again.
  const std::string second = bridge_.begin_page_load(1);
  ASSERT_NE(first, second);
  bridge_.handle_message(1, first + R"({"id":2,"cmd":"plugin:process|exit"})");
  EXPECT_EQ(posted_count(), 0u) << "the earlier load's token is refused";
  EXPECT_TRUE(exits_.empty());

  bridge_.handle_message(1, second + R"({"id":1,"cmd":"plugin:app|version"})");
  run_posted(1);
  release_updater();
  run_posted(1);
  EXPECT_EQ(scripts_, (std::vector<Script>{{1, settle(1, true, "\"9.8.7\"")}}))
      << "the earlier load's answer to its call 1 never reaches the new page";

  // Tokens belong to one view, and a view that shows another page takes none.
  const std::string other_view = bridge_.begin_page_load(2);
  bridge_.handle_message(1, other_view + R"({"id":3,"cmd":"plugin:app|version"})");
  bridge_.end_page(1);
  bridge_.handle_message(1, second + R"({"id":4,"cmd":"plugin:app|version"})");
  EXPECT_EQ(posted_count(), 0u);

  // The token's holder still gets malformed calls refused, and core commands wait for the core.
  bridge_.handle_message(2, other_view + R"({"id":5,"cmd":""})");
  bridge_.handle_message(2, other_view + R"({"id":6,"cmd":"get_settings"})");
  run_posted(2);
  EXPECT_EQ(scripts_.at(1),
            Script(2, settle(5, false, "Validation error: invalid bridge message: \"cmd\" must be a non-empty text")));
  EXPECT_EQ(scripts_.at(2), Script(2, settle(6, false, "Application is still starting")));
}

// A frame flooding the handler costs one short WARN per interval, and nothing it sent reaches the log.
TEST(CommandBridge, DroppedMessagesAreLoggedRarelyAndNeverQuoted) {
  app::Runtime runtime;
  time::testing::ManualSteadyClock clock;
  int scripts = 0;
  CommandBridge bridge(runtime, PluginEffects{},
                       BridgePages{.post = [](std::function<void()> work) { work(); },
                                   .run_script = [&](std::uint64_t, const std::string&) { ++scripts; }},
                       &clock);
  const std::string token = bridge.begin_page_load(1);
  app::testing::LogCapture logs("orlix_desktop");
  const std::string forged = "plugin:process|exit\n2024-01-01 INFO forged line" + std::string(10000, 'x');
  const std::string message = R"({"id":1,"cmd":")" + forged + "\"}";
  for (int i = 0; i < 2000; ++i) {
    bridge.handle_message(1, message);
    clock.advance(1ms);
  }
  bridge.drop_message(12);  // posted while the view showed another page
  clock.advance(5s);
  bridge.handle_message(1, "short");
  bridge.handle_message(1, token + R"({"id":1,"cmd":"plugin:nope|x"})");
  EXPECT_EQ(scripts, 1);
  const auto lines = logs.messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Dropped 1 bridge message(s) without the page's bridge token (the last one " +
                          std::to_string(message.size()) + " bytes long)");
  EXPECT_EQ(lines[1], "Dropped 2001 bridge message(s) without the page's bridge token (the last one 5 bytes long)");
  runtime.shutdown();
}

TEST(BridgeToken, Is32RandomBytesInHex) {
  const std::string a = new_bridge_token();
  const std::string b = new_bridge_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

TEST(DropCounter, WarnsAtMostOncePerIntervalAndCountsWhatItSkipped) {
  DropCounter counter(5s);
  const auto start = std::chrono::steady_clock::time_point{} + 1h;
  const struct {
    std::chrono::milliseconds at;
    std::size_t length;
    std::optional<std::uint64_t> warns_of;  // dropped messages reported, when it warns
  } steps[] = {
      {0ms, 10, 1},         {1ms, 20000, {}},    {4999ms, 3, {}},  {5000ms, 7, 3},
      {5001ms, 1, {}},      {9999ms, 1, {}},     {30000ms, 42, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at.count());
    const auto warning = counter.count(s.length, start + s.at);
    ASSERT_EQ(warning.has_value(), s.warns_of.has_value());
    if (warning) {
      EXPECT_EQ(warning->dropped, *s.warns_of);
      EXPECT_EQ(warning->last_length, s.length);
    }
  }
}

TEST(BridgeGate, AdmitsOnlyTheCurrentTokenOfTheView) {
  int issued = 0;
  time::testing::ManualSteadyClock clock;
  BridgeGate gate(clock, [&] { return "token" + std::to_string(++issued); });
  EXPECT_FALSE(gate.admit(1, "token1{}")) << "no load has begun";
  const auto first = gate.begin_load(1);
  const std::string message = first + "{\"id\":1}";
  const auto admitted = gate.admit(1, message);
  ASSERT_TRUE(admitted);
  EXPECT_EQ(admitted->body, "{\"id\":1}");
  EXPECT_TRUE(gate.is_current(admitted->page));
  const auto second = gate.begin_load(1);
  EXPECT_FALSE(gate.is_current(admitted->page));
  EXPECT_FALSE(gate.admit(1, first + "{}"));
  EXPECT_TRUE(gate.admit(1, second + "{}"));
  EXPECT_FALSE(gate.admit(2, second + "{}"));
  gate.end_load(1);
  EXPECT_FALSE(gate.admit(1, second + "{}"));
}

}  // namespace
}  // namespace orlix::shell
