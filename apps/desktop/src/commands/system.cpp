// Commands of the shell that belong to no feature: the recording overlay, the desktop settings links, the
// front end's log lines, the sign-in key, and what the system can say about capturing its own audio. All but
// the overlay commands are answered on the calling thread and touch no application state.
#include <string>
#include <variant>
#include <vector>

#include "app/logging.h"
#include "app/publishable_key.h"
#include "app/recording_overlay.h"
#include "commands/all.h"
#include "commands/args.h"
#include "orlix/core/log.h"

namespace orlix::commands {
namespace {

// The monitor of the output device is open to every program of the user's session, so the status says no
// permission is required, as its notes do.
constexpr bool kLoopbackRequiresPermission = false;
constexpr std::string_view kLoopbackPlatformNotes =
    "System audio is captured from the audio server's monitor of the output device; no permission is needed. "
    "Open the sound settings to choose the output device.";

records::JsonText string_array(const std::vector<std::string>& items) {
  std::string out;
  json::write(out, items);
  return {std::move(out)};
}

Reply show_recording_overlay(const CommandCall& call) {
  if (auto shown = app::show_recording_overlay(call.app.platform.window_shell); !shown) {
    return bare_error(shown.error());
  }
  return records::JsonText::null();
}

Reply hide_recording_overlay(const CommandCall& call) {
  app::hide_recording_overlay(call.app.platform.window_shell);
  return records::JsonText::null();
}

Reply set_recording_overlay_interactive(const CommandCall& call) {
  auto interactive = require_bool(call, "interactive");
  if (!interactive) return interactive.error();
  app::set_recording_overlay_interactive(call.app.platform.window_shell, *interactive);
  return records::JsonText::null();
}

Reply open_microphone_settings(const CommandCall& call) {
  if (auto opened = call.app.platform.settings_launcher.open(platform::SettingsPane::Microphone); !opened) {
    return bare_error(opened.error());
  }
  return records::JsonText::null();
}

Reply open_screen_recording_settings(const CommandCall& call) {
  if (auto opened = call.app.platform.settings_launcher.open(platform::SettingsPane::ScreenRecording); !opened) {
    return bare_error(opened.error());
  }
  return records::JsonText::null();
}

Reply log_frontend_event(const CommandCall& call) {
  auto message = require_string(call, "message");
  if (!message) return message.error();
  log::debug(app::kAppTarget, "Frontend event: {}", log::untrusted(*message));
  return records::JsonText::null();
}

Reply log_clerk_bootstrap_error(const CommandCall& call) {
  auto message = require_string(call, "message");
  if (!message) return message.error();
  log::error(app::kAppTarget, "Clerk bootstrap error: {}", log::untrusted(*message));
  return records::JsonText::null();
}

Reply get_clerk_publishable_key(const CommandCall&) {
  auto resolved = app::resolve_publishable_key();
  if (auto* refusal = std::get_if<std::string>(&resolved)) return CommandError(*refusal);
  return records::JsonText::of(json::Value(std::get<app::PublishableKey>(resolved).key));
}

Reply is_loopback_available(const CommandCall& call) {
  return records::JsonText::of(call.app.platform.system_audio.is_available());
}

Reply request_loopback_permission(const CommandCall& call) {
  return records::JsonText::of(call.app.platform.system_audio.request_access());
}

Reply list_audio_sources(const CommandCall& call) {
  auto sources = call.app.platform.system_audio.list_sources();
  if (!sources) return sources.error();
  return string_array(*sources);
}

Reply get_loopback_status(const CommandCall& call) {
  auto& system_audio = call.app.platform.system_audio;
  const bool available = system_audio.is_available();
  const bool granted = system_audio.access_granted();
  std::vector<std::string> sources;
  if (granted) {
    // A failed listing shows no sources; access stays reported as granted.
    if (auto listed = system_audio.list_sources()) sources = std::move(*listed);
  }
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("available", available);
  object.field_bool("requiresPermission", kLoopbackRequiresPermission);
  object.field_bool("permissionGranted", granted);
  object.field_string_list("sources", sources);
  object.field_str("platformNotes", kLoopbackPlatformNotes);
  object.close();
  return records::JsonText{std::move(out)};
}

}  // namespace

void register_system_commands(CommandRegistry& registry) {
  // show_recording_overlay {} -> null; creates the overlay when needed; the shell's text when it cannot.
  registry.add("show_recording_overlay", show_recording_overlay);
  // hide_recording_overlay {} -> null; creates nothing.
  registry.add("hide_recording_overlay", hide_recording_overlay);
  // set_recording_overlay_interactive {interactive} -> null; false lets clicks through the overlay.
  registry.add("set_recording_overlay_interactive", set_recording_overlay_interactive);
  // open_microphone_settings {} -> null; the desktop's sound input settings. Synchronous.
  registry.add("open_microphone_settings", open_microphone_settings);
  // open_screen_recording_settings {} -> null; the desktop's sound settings, where system audio is routed.
  registry.add("open_screen_recording_settings", open_screen_recording_settings);
  // log_frontend_event {message} -> null; a debug log line "Frontend event: {}". Synchronous.
  registry.add("log_frontend_event", log_frontend_event);
  // log_clerk_bootstrap_error {message} -> null; an error log line "Clerk bootstrap error: {}". Synchronous.
  registry.add("log_clerk_bootstrap_error", log_clerk_bootstrap_error);
  // get_clerk_publishable_key {} -> the sign-in key compiled into this build, or why it is refused.
  registry.add("get_clerk_publishable_key", get_clerk_publishable_key);
  // is_loopback_available {} -> true when system audio can be captured here. Synchronous.
  registry.add("is_loopback_available", is_loopback_available);
  // request_loopback_permission {} -> true when capture access is granted. Synchronous.
  registry.add("request_loopback_permission", request_loopback_permission);
  // list_audio_sources {} -> the capture-source labels, "System Audio" first. Synchronous.
  registry.add("list_audio_sources", list_audio_sources);
  // get_loopback_status {} -> {available, requiresPermission, permissionGranted, sources, platformNotes}.
  registry.add("get_loopback_status", get_loopback_status);
}

}  // namespace orlix::commands
