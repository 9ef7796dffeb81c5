#include "shell/command_bridge.h"

#include <memory>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "shell/bridge_protocol.h"
#include "shell/gtk_thread.h"

namespace orlix::shell {

void post_reply(WebKitWebView* view, std::uint64_t id, const commands::Response& response) {
  // The reference keeps the view alive until the answer has been handed over, even if its window closed.
  g_object_ref(view);
  run_on_gtk_thread([view, script = bridge_reply_script(id, response)] {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    g_object_unref(view);
  });
}

void CommandBridge::handle_message(WebKitWebView* view, const std::string& message) {
  auto request = parse_bridge_request(message);
  if (!request) {
    log::warn(app::kAppTarget, "Ignoring bridge message: {}", log::untrusted(request.error().to_string()));
    if (auto id = bridge_request_id(message)) post_reply(view, *id, {false, request.error().to_string()});
    return;
  }
  if (request->token != token_) {
    log::warn(app::kAppTarget, "Ignoring bridge message for {} from a frame without the bridge script",
              log::untrusted(request->cmd));
    return;
  }
  if (is_plugin_command(request->cmd) && !plugin_command_blocks(request->cmd)) {
    post_reply(view, request->id, run_plugin_command(request->cmd, request->args, effects_));
    return;
  }
  // The shared reference keeps the view alive until the answer has been handed over, however long the command
  // takes; the last holder lets go of it on the GTK thread.
  std::shared_ptr<WebKitWebView> target(WEBKIT_WEB_VIEW(g_object_ref(view)), [](WebKitWebView* v) {
    run_on_gtk_thread([v] { g_object_unref(v); });
  });
  if (is_plugin_command(request->cmd)) {
    (void)runtime_.spawn_blocking([this, target, request = std::move(*request)] {
      post_reply(target.get(), request.id, run_plugin_command(request.cmd, request.args, effects_));
    });
    return;
  }
  commands::Dispatcher* dispatcher = dispatcher_.load();
  if (dispatcher == nullptr) {
    post_reply(view, request->id, {false, "Application is still starting"});
    return;
  }
  runtime_.spawn([dispatcher, target, request = std::move(*request)]() mutable {
    const std::uint64_t id = request.id;
    dispatcher->dispatch_or_answer(commands::Invocation{
        std::move(request.cmd), std::move(request.args),
        commands::Responder([target, id](commands::Response response) { post_reply(target.get(), id, response); })});
  });
}

}  // namespace orlix::shell
