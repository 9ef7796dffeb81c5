// The shell's own commands, which pages call through the same bridge as the core's commands but which the
// shell answers itself: names beginning with "plugin:".
//   plugin:app|version            {}                        -> the version text
//   plugin:opener|open_url        {url}                     -> null; http, https, mailto and tel only
//   plugin:notification|notify    {title, body?}            -> null; a desktop notification
//   plugin:store|get              {store, key}              -> the value, or null
//   plugin:store|set              {store, key, value}       -> null
//   plugin:store|delete           {store, key}              -> whether the key existed
//   plugin:store|keys             {store}                   -> the keys, sorted
//   plugin:store|clear            {store}                   -> null
//   plugin:process|exit           {code?}                   -> null; the application ends with `code` (0)
//   plugin:process|restart        {}                        -> null; the application starts again
//   plugin:updater|check          {}                        -> {available, version, notes, pubDate}
//   plugin:updater|verify         {}                        -> {available, version, verified}; never installs
// Called on the GTK thread, except the commands for which plugin_command_blocks() holds, which wait on the
// network and run on a blocking thread. The effects go through PluginEffects so that tests run without a
// desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/registry.h"
#include "orlix/core/result.h"
#include "orlix/json/value.h"
#include "shell/key_value_store.h"

namespace orlix::shell {

inline constexpr std::string_view kPluginPrefix = "plugin:";

struct PluginEffects {
  std::string version;
  KeyValueStore* stores = nullptr;                                       // none: store calls fail
  std::function<Status(const std::string& url)> open_url;                // given only checked addresses
  std::function<Status(const std::string& title, const std::string& body)> notify;
  std::function<void(int exit_code)> exit;
  std::function<void()> restart;
  // Carries out "check" or "verify" of the updater.
  std::function<Result<json::Value>(std::string_view action)> updater;
};

// True for names the shell answers itself.
bool is_plugin_command(std::string_view command);

// True for plugin commands that block and must not run on the GTK thread.
bool plugin_command_blocks(std::string_view command);

// The answer to a plugin command; "Command {} not found" for an unknown one, the error's display text for a
// failure (missing or mistyped arguments are validation errors naming the key).
commands::Response run_plugin_command(std::string_view command, const json::Value& args, const PluginEffects& effects);

}  // namespace orlix::shell
