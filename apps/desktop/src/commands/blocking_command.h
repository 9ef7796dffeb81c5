// A command handler that runs its body on the runtime's blocking pool and answers with the body's reply: for
// commands that wait on the database, the audio thread or a bounded abort.
//   registry.add("get_note", on_blocking_pool<get_note>);
#pragma once

#include "commands/registry.h"

namespace orlix::commands {

template <Reply (*Body)(const CommandCall&)>
void on_blocking_pool(PendingCall call) {
  call.app().runtime.run_blocking([call] { call.answer(Body(call.call())); });
}

}  // namespace orlix::commands
