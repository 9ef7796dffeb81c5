// What every implementation of the permission and system-audio probes promises, whatever the machine: run over
// the fakes and over the Linux probes (which answer from this machine's sound server and display).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/linux/desktop_input_x11.h"
#include "platform/linux/permissions_linux.h"
#include "platform/linux/system_audio_pulse.h"
#include "platform/testing/fake_permissions.h"
#include "platform/testing/fake_system_audio.h"

namespace orlix::platform {
namespace {

// One row of the contract. It holds factories rather than objects, so each test builds its own
// instance and no permission state passes through the row from one test to the next.
struct Implementations {
  std::string name;
  std::function<std::unique_ptr<Permissions>()> permissions;
  std::function<std::unique_ptr<SystemAudio>()> system_audio;
};

class PlatformContract : public ::testing::TestWithParam<Implementations> {};

// Asking comes first, so the status read afterwards is the one the request left behind. A true
// answer must pair with Granted, and a false answer with any other status. The second request must
// then repeat the first answer.
TEST_P(PlatformContract, MicrophoneRequestAgreesWithTheStateItLeaves) {
  auto permissions = GetParam().permissions();
  const bool granted = permissions->request_microphone();
  EXPECT_EQ(granted, permissions->microphone_status() == PermissionStatus::Granted);
  EXPECT_EQ(permissions->request_microphone(), granted) << "a decided state is answered the same way again";
}

TEST_P(PlatformContract, SystemAudioListsSystemAudioFirst) {
  auto system_audio = GetParam().system_audio();
  auto sources = system_audio->list_sources();
  ASSERT_TRUE(sources) << sources.error().to_string();
  // Stops the test on an empty list, because `front()` on an empty vector is undefined.
  ASSERT_FALSE(sources->empty());
  EXPECT_EQ(sources->front(), "System Audio");
  EXPECT_EQ(system_audio->request_access(), system_audio->access_granted());
}

// Each `TEST_P` above runs once per row. The last lambda makes the row's name the test's suffix,
// as in `Platform/PlatformContract.SystemAudioListsSystemAudioFirst/linux`, so names must be
// unique and hold only characters that gtest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Platform, PlatformContract,
    ::testing::Values(
        Implementations{"fake", [] { return std::make_unique<testing::FakePermissions>(); },
                        [] { return std::make_unique<testing::FakeSystemAudio>(); }},
        Implementations{"linux",
                        [] {
                          // Static so that it outlives the returned permissions object, which is
                          // built from it; a plain local would be gone when the lambda returns.
                          // The tests of this row share the one input.
                          static linux_desktop::X11DesktopInput input;
                          return std::make_unique<linux_desktop::LinuxPermissions>(input);
                        },
                        [] { return std::make_unique<linux_desktop::PulseSystemAudio>(); }}),
    [](const auto& info) { return info.param.name; });

// The words run together without a separator: NotDetermined becomes "notdetermined".
TEST(PermissionStatusText, IsTheLowerCaseJsonText) {
  EXPECT_EQ(permission_status_text(PermissionStatus::Granted), "granted");
  EXPECT_EQ(permission_status_text(PermissionStatus::Denied), "denied");
  EXPECT_EQ(permission_status_text(PermissionStatus::NotDetermined), "notdetermined");
  EXPECT_EQ(permission_status_text(PermissionStatus::Unknown), "unknown");
}

}  // namespace
}  // namespace orlix::platform
