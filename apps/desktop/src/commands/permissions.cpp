// The permission commands of the onboarding and settings screens: the microphone and input-event states in one
// call, a microphone request that waits for the user's answer, and opening the matching desktop settings.
#include <exception>
#include <future>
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

// Waits for a job of the blocking pool; a job that threw or was dropped is a "Task error: ".
template <class T>
Outcome<T> await_blocking(std::future<T> job) {
  try {
    return job.get();
  } catch (const std::exception& e) {
    return CommandError(std::string("Task error: ") + e.what());
  }
}

Reply check_permissions_preflight(const CommandCall& call) {
  auto& permissions = call.app.platform.permissions;
  auto microphone = await_blocking(call.app.runtime.spawn_blocking([&] { return permissions.microphone_status(); }));
  if (!microphone) return microphone.error();
  const bool can_post_events = permissions.can_post_input_events();
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("microphone", platform::permission_status_text(*microphone));
  object.field_str("accessibility", can_post_events ? "granted" : "denied");
  object.field_bool("allGranted", *microphone == platform::PermissionStatus::Granted && can_post_events);
  object.close();
  return JsonText{std::move(out)};
}

Reply request_microphone_permission(const CommandCall& call) {
  auto& permissions = call.app.platform.permissions;
  // The request may wait on the user for as long as they take.
  auto granted = await_blocking(call.app.runtime.spawn_blocking([&] { return permissions.request_microphone(); }));
  if (!granted) return granted.error();
  return JsonText::of(*granted);
}

Reply open_system_settings(const CommandCall& call) {
  auto section = require_string(call, "section");
  if (!section) return section.error();
  for (const auto& entry : kPanes) {
    if (entry.section != *section) continue;
    if (auto opened = call.app.platform.settings_launcher.open(entry.pane); !opened) return bare_error(opened.error());
    return JsonText::null();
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
