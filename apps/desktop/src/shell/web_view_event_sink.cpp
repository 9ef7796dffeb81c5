/*
 * Builds each event's script on the calling thread, then hands it to the GTK thread for every
 * view.
 */
#include "shell/web_view_event_sink.h"

#include "shell/bridge_protocol.h"
#include "shell/gtk_thread.h"

namespace orlix::shell {

Status WebViewEventSink::emit_json(std::string_view event, std::string_view payload_json) {
  run_on_gtk_thread([this, script = bridge_event_script(event, payload_json)] { host_.run_script_everywhere(script); });
  return ok();
}

}  // namespace orlix::shell
