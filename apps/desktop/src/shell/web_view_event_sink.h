// Delivers the core's events to the pages of every web view window: each event becomes a call of the
// listeners that the page registered with listen(event, handler).
//   WebViewEventSink events(host);  events.emit("workouts-updated", nullptr);
// emit() is safe from any thread and never blocks: delivery happens later on the GTK thread. `host` must
// outlive every event in flight (the runtime is shut down before the host goes).
#pragma once

#include "platform/event_sink.h"
#include "shell/web_view_host.h"

namespace orlix::shell {

class WebViewEventSink : public platform::EventSink {
 public:
  explicit WebViewEventSink(WebViewHost& host) : host_(host) {}
  // Always succeeds: a page that is not listening simply has no handler for the event.
  Status emit_json(std::string_view event, std::string_view payload_json) override;

 private:
  WebViewHost& host_;
};

}  // namespace orlix::shell
