// The commands that run a note's enrichment again: one note on the user's request, the owner's newest notes
// whose enrichment fell back to the rules, and a note's audio transcribed again before its enrichment.
#include <string>
#include <vector>

#include "auth_store/auth_store.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "enrichment/note_reprocessing.h"
#include "capture/note_retranscription.h"
#include "notes/owner_scope.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kReprocessTarget = "orlix_desktop::commands::reprocess";
constexpr std::uint64_t kDegradedBatch = 10;

Reply reprocess_note(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto note = enrichment::reprocess_note_scoped(call.app, *id, std::nullopt, enrichment::UserContent::Replace,
                                                 enrichment::ReprocessText::FromClips, call.stop);
  if (!note) return room_error(note.error());
  return records::JsonText{notes::types::note_response_to_json(*note)};
}

// Nothing to do, and no query, while the privacy settings keep the work on this machine or no AI path exists.
Outcome<std::vector<db::note::Model>> degraded_notes(const app::AppState& state) {
  const auto processor = state.ai_processor()->read();
  const auth::AuthStore& store = *state.auth_store();
  const std::string owner_key = store.local_owner_key();
  notes::ensure_local_owner_scope_logging_failure(*state.db(), owner_key, store.local_owner_aliases(),
                                                  "listing degraded notes");
  const auto privacy = state.agent().config_copy().privacy;
  if (!privacy.allows_cloud_calls()) return std::vector<db::note::Model>();
  const bool ai_path = store.has_cached_access_token() || store.get_access_token() || *processor;
  if (!ai_path) return std::vector<db::note::Model>();
  auto conn = state.db()->acquire();
  if (!conn) return CommandError("Failed to query degraded notes: " + conn.error().to_string());
  auto found = db::NoteRepository(state.clock()).list_heuristic_extractions(**conn, owner_key, kDegradedBatch);
  if (!found) return CommandError("Failed to query degraded notes: " + found.error().to_string());
  return std::move(*found);
}

Reply retry_degraded_extractions(const CommandCall& call) {
  auto degraded = degraded_notes(*call.app.state);
  if (!degraded) return degraded.error();
  if (degraded->empty()) return records::JsonText{"0"};
  log::info(kReprocessTarget, "Re-running AI extraction for {} degraded notes", degraded->size());
  std::uint32_t upgraded = 0;
  for (const auto& note : *degraded) {
    // The user's title, summary and tags stay; the AI only adds tags.
    if (auto rerun = enrichment::reprocess_note_scoped(call.app, note.id, std::nullopt,
                                                       enrichment::UserContent::Preserve,
                                                       enrichment::ReprocessText::FromClips, call.stop)) {
      ++upgraded;
    } else {
      log::warn(kReprocessTarget, "Degraded re-run failed for note {}: {}", note.id,
                log::untrusted(rerun.error().text()));
    }
  }
  if (upgraded > 0) {
    log::info(kReprocessTarget, "Degraded queue: {}/{} notes upgraded to AI extraction", upgraded, degraded->size());
  }
  return records::JsonText{std::to_string(upgraded)};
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
