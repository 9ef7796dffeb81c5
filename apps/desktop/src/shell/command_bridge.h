// The command bridge between the pages and the core. A message posted by a page ({id, cmd, args}, see
// bridge_protocol.h) is answered in the page that sent it: the shell's own "plugin:" commands at once on the
// GTK thread, every other command by the core's dispatcher on a task of the runtime, whose answer comes back
// to the GTK thread and settles the page's promise.
//   CommandBridge bridge(runtime, effects, bridge_token);
//   bridge.set_dispatcher(&dispatcher);                  // once the core has started
//   bridge.handle_message(view, message_text);           // from the web view's message handler
// handle_message and set_dispatcher run on the GTK thread; answers may arrive from any thread.
#pragma once

#include <atomic>
#include <string>

#include <webkit2/webkit2.h>

#include "app/runtime.h"
#include "commands/registry.h"
#include "shell/plugin_commands.h"

namespace orlix::shell {

class CommandBridge {
 public:
  // Messages without `bridge_token` (posted by a frame that did not get the bridge script) are dropped.
  CommandBridge(app::Runtime& runtime, PluginEffects effects, std::string bridge_token)
      : runtime_(runtime), effects_(std::move(effects)), token_(std::move(bridge_token)) {}

  // The dispatcher of the started core; must outlive the runtime's tasks. Until it is set, core commands are
  // answered "Application is still starting".
  void set_dispatcher(commands::Dispatcher* dispatcher) { dispatcher_.store(dispatcher); }

  void handle_message(WebKitWebView* view, const std::string& message);

 private:
  app::Runtime& runtime_;
  PluginEffects effects_;
  std::string token_;
  std::atomic<commands::Dispatcher*> dispatcher_{nullptr};
};

// Settles call `id` in `view` with `response`, on the GTK thread. Safe from any thread.
void post_reply(WebKitWebView* view, std::uint64_t id, const commands::Response& response);

}  // namespace orlix::shell
