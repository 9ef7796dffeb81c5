// The permission commands of the onboarding and settings screens: the microphone and input-event states in one
// call, a microphone request that waits for the user's answer, and opening the matching desktop settings.
#include <string>
#include <string_view>

#include "commands/all.h"
#include "commands/args.h"
#include "platform/permissions.h"
#include "platform/settings_launcher.h"

namespace orlix::commands {
namespace {

struct PaneName {
  std::string_view section;
  platform::SettingsPane pane;
};

constexpr PaneName kPanes[] = {
    {"microphone", platform::SettingsPane::Microphone},
    {"accessibility", platform::SettingsPane::Accessibility},
    {"screen_recording", platform::SettingsPane::ScreenRecording},
};

// Both probes may wait on the system (the sound server, the user's answer to a prompt): they run on the
// blocking pool and answer from there, so no worker of the task pool waits with them.
void check_permissions_preflight(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    auto& permissions = call.app().platform.permissions;
    const auto microphone = permissions.microphone_status();
    const bool can_post_events = permissions.can_post_input_events();
    std::string out;
    json::ObjectWriter object(out);
    object.field_str("microphone", platform::permission_status_text(microphone));
    object.field_str("accessibility", can_post_events ? "granted" : "denied");
    object.field_bool("allGranted", microphone == platform::PermissionStatus::Granted && can_post_events);
    object.close();
    call.answer(records::JsonText{std::move(out)});
  });
}

void request_microphone_permission(PendingCall call) {
  // The request may wait on the user for as long as they take.
  call.app().runtime.run_blocking(
      [call] { call.answer(records::JsonText::of(call.app().platform.permissions.request_microphone())); });
}

Reply open_system_settings(const CommandCall& call) {
  auto section = require_string(call, "section");
  if (!section) return section.error();
  for (const auto& entry : kPanes) {
    if (entry.section != *section) continue;
    if (auto opened = call.app.platform.settings_launcher.open(entry.pane); !opened) return bare_error(opened.error());
    return records::JsonText::null();
  }
  return CommandError("Unknown settings section: " + *section);
}

}  // namespace

void register_permission_commands(CommandRegistry& registry) {
  // check_permissions_preflight {} -> {microphone, accessibility, allGranted}; never prompts.
  registry.add("check_permissions_preflight", check_permissions_preflight);
  // request_microphone_permission {} -> true when granted; may wait for the user's answer.
  registry.add("request_microphone_permission", request_microphone_permission);
  // open_system_settings {section} -> null; "Unknown settings section: {}" outside microphone,
  // accessibility and screen_recording. Synchronous.
  registry.add("open_system_settings", open_system_settings);
}

}  // namespace orlix::commands
