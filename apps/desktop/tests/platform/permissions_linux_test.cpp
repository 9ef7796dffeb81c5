// The Linux microphone permission against a private sound server: the answer is the server's own, asked on a
// connection of our own, with no program started for it.
#include "platform/linux/permissions_linux.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orlix/audio/testing/private_pulse_server.h"
#include "platform/linux/desktop_input_x11.h"
#include "platform/program_tripwires.h"

namespace orlix::platform::linux_desktop {
namespace {

using audio::testing::PrivatePulseServer;
using orlix::testing::ProgramTripwires;
using orlix::testing::ScopedEnv;

TEST(LinuxPermissions, TheMicrophoneIsGrantedExactlyWhileTheSoundServerAnswers) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = PrivatePulseServer::start();
  ASSERT_TRUE(server) << server.error().to_string();
  orlix::testing::TempDir nowhere;
  const struct {
    const char* name;
    std::string server_address;
    bool tripwires_on_path;  // else PATH names an empty folder
    PermissionStatus expect;
  } cases[] = {
      {"server_answers", (*server)->server_address(), true, PermissionStatus::Granted},
      {"server_answers_nothing_on_path", (*server)->server_address(), false, PermissionStatus::Granted},
      {"no_server_there", "unix:" + (nowhere.path() / "native").string(), true, PermissionStatus::Denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv address("PULSE_SERVER", c.server_address);
    ProgramTripwires tripwires(c.tripwires_on_path);
    X11DesktopInput input;
    LinuxPermissions permissions(input);
    EXPECT_EQ(permissions.microphone_status(), c.expect);
    EXPECT_EQ(permissions.request_microphone(), c.expect == PermissionStatus::Granted);
    EXPECT_EQ(permissions.microphone_status(), c.expect) << "asked again on the same connection";
    EXPECT_EQ(tripwires.ran(), "");
  }
}

TEST(LinuxPermissions, ASoundServerThatWentAwayIsNoLongerAnswering) {
  if (auto why = PrivatePulseServer::missing_reason()) GTEST_SKIP() << *why;
  auto server = PrivatePulseServer::start();
  ASSERT_TRUE(server) << server.error().to_string();
  const std::string address = (*server)->server_address();
  X11DesktopInput input;
  LinuxPermissions permissions(input);
  ASSERT_EQ(permissions.microphone_status(), PermissionStatus::Granted);
  server->reset();
  ScopedEnv still_there("PULSE_SERVER", address);  // the stopped server put back the environment it found
  EXPECT_EQ(permissions.microphone_status(), PermissionStatus::Denied);
}

}  // namespace
}  // namespace orlix::platform::linux_desktop
