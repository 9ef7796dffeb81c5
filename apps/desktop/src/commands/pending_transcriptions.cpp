// The pending-transcription queue's command: one bounded pass of the queue on demand.
#include <string>

#include "capture/pending_transcriptions.h"
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"

namespace orlix::commands {
namespace {

Reply retry_pending_transcriptions(const CommandCall& call) {
  auto resolved = capture::retry_pending_transcriptions_pass(call.app, call.stop);
  if (!resolved) return room_error(resolved.error());
  return records::JsonText{std::to_string(*resolved)};
}

}  // namespace

void register_pending_transcription_commands(CommandRegistry& registry) {
  // retry_pending_transcriptions {} -> the number of pending notes that left the queue in this bounded pass.
  registry.add("retry_pending_transcriptions", on_blocking_pool<retry_pending_transcriptions>);
}

}  // namespace orlix::commands
