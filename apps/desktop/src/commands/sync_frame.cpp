/*
 * Both checks return their failure as a value, and framed_generation chains them so a command gets
 * either the generation or the first failure.
 */
#include "commands/sync_frame.h"

#include <string>

#include "commands/args.h"

namespace orlix::commands::sync_frame {

Outcome<std::uint64_t> expected_generation_arg(const CommandCall& call) {
  return require_arg<std::uint64_t>(call, kExpectedAuthGenerationArg);
}

std::optional<CommandError> refuse_outside_main_window(const CommandCall& call) {
  if (call.window_label == kMainWindowLabel) return std::nullopt;
  return CommandError(std::string(kMainWindowRequired));
}

Outcome<std::uint64_t> framed_generation(const CommandCall& call) {
  auto generation = expected_generation_arg(call);
  if (!generation) return generation.error();
  // Here a filled optional means refusal, the reverse of the Outcome test above. A call from
  // another window that also lacks the argument has already returned the argument error, not
  // "main_window_required".
  if (auto refused = refuse_outside_main_window(call)) return *refused;
  return generation;
}

CommandError engine_error(orlix::sync::SyncEngineError error) { return CommandError(std::string(error.code())); }

}  // namespace orlix::commands::sync_frame
