// What the user's hotkeys do when the shortcut service reports them: each turns a press (and for push-to-talk
// a release) into events for the front end, which starts and stops the work itself. Emit failures are
// ignored; the handlers hold no state, so every report the service makes gives its events.
//   service.register_shortcut(text, push_to_talk_handler(text, events));
// Handlers run on the service's thread and only log and emit; `events` must outlive them.
#pragma once

#include <string>

#include "platform/event_sink.h"
#include "platform/global_shortcut_service.h"

namespace orlix::keyboard {

// A press logs "Global shortcut: Toggle recording ({accelerator})" and emits "global-shortcut-recording".
platform::ShortcutHandler recording_handler(std::string accelerator, platform::EventSink& events);
// A press emits "global-shortcut-dictation-start" then "global-ptt-start"; a release
// "global-shortcut-dictation-stop" then "global-ptt-stop"; payloads null, each with its log line.
platform::ShortcutHandler push_to_talk_handler(std::string accelerator, platform::EventSink& events);
// A press emits "global-shortcut-language" with `language` as a JSON string.
platform::ShortcutHandler language_handler(std::string language, platform::EventSink& events);

}  // namespace orlix::keyboard
