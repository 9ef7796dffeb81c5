// The commands that run a note's enrichment again: one note on the user's request, the owner's newest notes
// whose enrichment fell back to the rules, and a note's audio transcribed again before its enrichment.
#include <string>

#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "enrichment/degraded_reprocessing.h"
#include "enrichment/note_reprocessing.h"
#include "capture/note_retranscription.h"

namespace orlix::commands {
namespace {

Reply reprocess_note(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto note = enrichment::reprocess_note_scoped(call.app, *id, std::nullopt, enrichment::UserContent::Replace,
                                                 enrichment::ReprocessText::FromClips, call.stop);
  if (!note) return room_error(note.error());
  return records::JsonText{notes::types::note_response_to_json(*note)};
}

Reply retry_degraded_extractions(const CommandCall& call) {
  auto upgraded = enrichment::retry_degraded_extractions(call.app, call.stop);
  if (!upgraded) return room_error(upgraded.error());
  return records::JsonText{std::to_string(*upgraded)};
}

Reply retranscribe(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto note = capture::retranscribe_note(call.app, *id, call.stop);
  if (!note) return room_error(note.error());
  return records::JsonText{notes::types::note_response_to_json(*note)};
}

}  // namespace

void register_reprocessing_commands(CommandRegistry& registry) {
  // reprocess_note {id} -> the note enriched again, its title, summary and tags replaced.
  registry.add("reprocess_note", on_blocking_pool<reprocess_note>);
  // retry_degraded_extractions {} -> how many of the 10 newest rule-enriched notes an AI path upgraded.
  registry.add("retry_degraded_extractions", on_blocking_pool<retry_degraded_extractions>);
  // retranscribe_note {id} -> the note transcribed again from all its clips, then enriched again.
  registry.add("retranscribe_note", on_blocking_pool<retranscribe>);
}

}  // namespace orlix::commands
