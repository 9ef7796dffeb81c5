// What every sync command shares: who may call it (the main window only), how it names the sign-in session the
// front end saw (`expectedAuthGeneration`), and how an engine failure becomes its error text (the failure's
// code alone). The account checks and the locks are the engine's.
//   auto generation = sync_frame::framed_generation(call);  if (!generation) return generation.error();
//   auto done = engine::...(*call.app.state, *generation);                      // not_authenticated, sync_busy
//   if (!done) return sync_frame::engine_error(done.error());
// Nothing here blocks, so it runs on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/registry.h"
#include "orlix/sync/sync_engine_error.h"
#include "commands/reply.h"

namespace orlix::commands::sync_frame {

inline constexpr std::string_view kMainWindowRequired = "main_window_required";
inline constexpr std::string_view kExpectedAuthGenerationArg = "expectedAuthGeneration";

// The call's `expectedAuthGeneration`, an unsigned 64-bit integer; the dispatcher's argument error otherwise.
Outcome<std::uint64_t> expected_generation_arg(const CommandCall& call);

// "main_window_required" unless the call came from the window labelled "main"; none when it did.
std::optional<CommandError> refuse_outside_main_window(const CommandCall& call);

// The two checks of every generation-bound sync command in their order: the generation argument, then the
// calling window.
Outcome<std::uint64_t> framed_generation(const CommandCall& call);

// The command error of an engine failure: its code, such as "sync_busy", "offline" or "audio_io".
CommandError engine_error(orlix::sync::SyncEngineError error);

}  // namespace orlix::commands::sync_frame
