/*
 * Starts a private PulseAudio server, runs a client and audio through it, and checks that its
 * folder and environment changes are gone once it is destroyed.
 */
#include "orlix/audio/testing/private_pulse_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orlix::audio::testing {
namespace {

TEST(PrivatePulseServerTest, AnswersClientsAndLeavesNothingBehind) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  ::setenv("PULSE_SINK", "somewhere-else", 1);
  // Declared outside the scope so the path can still be checked after the server is destroyed.
  std::filesystem::path folder;
  {
    auto server = PrivatePulseServer::start();
    ASSERT_TRUE(server) << server.error().to_string();
    folder = (*server)->folder();
    EXPECT_EQ(std::string(std::getenv("PULSE_SERVER")), (*server)->server_address());
    // An inherited sink name would send clients to a sink this server may lack, so it is unset
    // while the server runs and put back afterwards.
    EXPECT_EQ(std::getenv("PULSE_SINK"), nullptr);
    auto code = (*server)->run({"pactl", "info"});
    ASSERT_TRUE(code) << code.error().to_string();
    EXPECT_EQ(*code, 0) << (*server)->log_text();

    (*server)->feed_microphone(std::vector<std::int16_t>(1600, 7));
    EXPECT_TRUE((*server)->wait_microphone_fed());
    EXPECT_TRUE((*server)->play_into_sink(std::vector<std::int16_t>(1600, 7), 16000, 1));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(std::string(std::getenv("PULSE_SINK")), "somewhere-else");
  ::unsetenv("PULSE_SINK");
}

}  // namespace
}  // namespace orlix::audio::testing
