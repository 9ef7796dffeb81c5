// sync_now: the main window asks for one full sync run of the signed-in account, bound to the session
// generation it saw. The run may upload recordings' audio; its summary is the reply, after "workouts-updated"
// when the run changed workout data. Another run holding the account answers "sync_busy" at once.
#include "commands/all.h"
#include "commands/sync_frame.h"
#include "orlix/json/convert.h"
#include "sync/engine/sync_run.h"

namespace orlix::commands {
namespace {

void sync_now(PendingCall call) {
  auto generation = sync_frame::framed_generation(call.call());
  if (!generation) return call.answer(generation.error());
  // The run blocks on the network, the keyring, files and the database.
  call.app().runtime.run_blocking([call, generation = *generation] {
    auto summary = orlix::sync::engine::run_requested_sync(call.app(), generation);
    if (!summary) return call.answer(sync_frame::engine_error(summary.error()));
    call.answer(records::JsonText{json::to_text(*summary)});
  });
}

}  // namespace

void register_sync_commands(CommandRegistry& registry) {
  // sync_now {expectedAuthGeneration} -> SyncSummary; main window only.
  registry.add("sync_now", sync_now);
}

}  // namespace orlix::commands
