// The command bridge between the application's pages and the core. A message posted by a page (its bridge
// token, then {id, cmd, args}, see bridge_protocol.h) passes the gate (bridge_gate.h) or is dropped unread;
// an admitted call is answered in the page load that made it: the shell's own "plugin:" commands at once,
// every other command by the core's dispatcher on a task of the runtime, whose answer comes back to the GTK
// thread and settles the page's promise. An answer for a load that has since been replaced is dropped.
//   CommandBridge bridge(runtime, effects, BridgePages{.run_script = ...});
//   std::string token = bridge.begin_page_load(view);   // when the application's page starts loading
//   bridge.handle_message(view, message_text);          // from the web view's message handler
//   bridge.set_dispatcher(&dispatcher);                 // once the core has started
// begin_page_load, end_page, handle_message and drop_message run on the GTK thread; answers may arrive from
// any thread. The bridge must outlive the work it hands to `post`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/runtime.h"
#include "commands/registry.h"
#include "shell/bridge_gate.h"
#include "shell/gtk_thread.h"
#include "shell/plugin_commands.h"

namespace orlix::shell {

// How answers reach the pages.
struct BridgePages {
  // Runs `work` on the thread that owns the web views; safe from any thread.
  std::function<void(std::function<void()> work)> post = run_on_gtk_thread;
  // Runs `script` in the top page of web view `view`, when the view still exists; called inside `post`.
  std::function<void(std::uint64_t view, const std::string& script)> run_script;
};

class CommandBridge {
 public:
  // `clock` times the gate's warnings (the runtime's own clock when null) and must outlive the bridge.
  CommandBridge(app::Runtime& runtime, PluginEffects effects, BridgePages pages,
                const time::SteadyClock* clock = nullptr)
      : runtime_(runtime), effects_(std::move(effects)), pages_(std::move(pages)),
        gate_(clock ? *clock : runtime.clock()) {}

  // The dispatcher of the started core; must outlive the runtime's tasks. Until it is set, core commands are
  // answered "Application is still starting".
  void set_dispatcher(commands::Dispatcher* dispatcher) { dispatcher_.store(dispatcher); }

  // `view` belongs to the window `label`: the calls of its pages carry that label to the core (calls of a
  // view without one carry none, which no main-window guard accepts). GTK thread.
  void set_window_label(std::uint64_t view, std::string label) { window_labels_[view] = std::move(label); }

  // The application's page begins loading in `view`: the token for that load's bridge script.
  std::string begin_page_load(std::uint64_t view) { return gate_.begin_load(view); }
  // `view` shows another page, or is gone: nothing from it is accepted until its next begin_page_load.
  void end_page(std::uint64_t view) { gate_.end_load(view); }

  // A message posted to the bridge's handler in `view`.
  void handle_message(std::uint64_t view, std::string_view message);
  // A message of `length` bytes refused by the host before reaching the bridge; only counted.
  void drop_message(std::size_t length) { gate_.drop(length); }

 private:
  void reply(const PageLoad& page, std::uint64_t id, const commands::Response& response);

  app::Runtime& runtime_;
  PluginEffects effects_;
  BridgePages pages_;
  BridgeGate gate_;
  std::atomic<commands::Dispatcher*> dispatcher_{nullptr};
  std::map<std::uint64_t, std::string> window_labels_;  // GTK thread only
};

}  // namespace orlix::shell
