/*
 * Takes each posted message through the gate, the parser and the choice of command, and returns
 * the outcome as a script for the page load that asked. An admitted call ends as a parse error, a
 * plugin command run in place or on a blocking task, or a core command dispatched on a spawned
 * task. Answers meet again in reply(), which leaves the check of the load and the script to the
 * thread behind pages_.post.
 */
#include "shell/command_bridge.h"

#include "app/logging.h"
#include "orlix/core/log.h"
#include "shell/bridge_protocol.h"

namespace orlix::shell {

void CommandBridge::reply(const PageLoad& page, std::uint64_t id, const commands::Response& response) {
  pages_.post([this, page, script = bridge_reply_script(id, response)] {
    // A later load of the page numbers its calls from 1 again: an answer meant for an earlier load must not
    // settle one of them.
    if (gate_.is_current(page)) pages_.run_script(page.view, script);
  });
}

void CommandBridge::handle_message(std::uint64_t view, std::string_view message) {
  const auto admitted = gate_.admit(view, message);
  if (!admitted) return;
  const PageLoad page = admitted->page;
  auto request = parse_bridge_request(admitted->body);
  if (!request) {
    // The parser's text may quote what the page sent.
    log::warn(app::kAppTarget, "Ignoring bridge message: {}", log::untrusted(request.error().to_string()));
    // A call such as {"id": 7, "cmd": ""} gets promise 7 rejected with the parser's text; without
    // a usable id there is no promise to name, so the message is only logged.
    if (auto id = bridge_request_id(admitted->body)) reply(page, *id, {false, request.error().to_string()});
    return;
  }
  if (is_plugin_command(request->cmd)) {
    if (!plugin_command_blocks(request->cmd)) {
      reply(page, request->id, run_plugin_command(request->cmd, request->args, effects_));
      return;
    }
    runtime_.run_blocking([this, page, request = std::move(*request)] {
      reply(page, request.id, run_plugin_command(request.cmd, request.args, effects_));
    });
    return;
  }
  commands::Dispatcher* dispatcher = dispatcher_.load();
  if (dispatcher == nullptr) {
    reply(page, request->id, {false, "Application is still starting"});
    return;
  }
  // Looked up before the task starts, because the map has no lock and belongs to the GTK thread;
  // the task carries its own copy.
  const auto label = window_labels_.find(view);
  std::string window_label = label == window_labels_.end() ? std::string() : label->second;
  runtime_.spawn([this, dispatcher, page, request = std::move(*request), window_label = std::move(window_label)]() mutable {
    const std::uint64_t id = request.id;
    dispatcher->dispatch_or_answer(commands::Invocation{
        std::move(request.cmd), std::move(request.args),
        commands::Responder([this, page, id](commands::Response response) { reply(page, id, response); }), {},
        std::move(window_label)});
  });
}

}  // namespace orlix::shell
