/*
 * Lists the owner's notes that were enriched by the rules and runs each through reprocessing
 * again. degraded_notes does all the gating and answers an empty list when there is no way to do
 * better, so the caller has one test for "nothing to do". One failed note does not end the batch.
 */
#include "enrichment/degraded_reprocessing.h"

#include <string>
#include <utility>
#include <vector>

#include "auth_store/auth_store.h"
#include "enrichment/note_reprocessing.h"
#include "notes/owner_scope.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kReprocessTarget = "orlix_desktop::commands::reprocess";
constexpr std::uint64_t kDegradedBatch = 10;

EnrichmentResult<std::vector<db::note::Model>> degraded_notes(const app::AppState& state) {
  // Held until this function returns, so it is released before the re-runs start.
  const auto processor = state.ai_processor()->read();
  const auth::AuthStore& store = *state.auth_store();
  const std::string owner_key = store.local_owner_key();
  // Comes before the listing, which finds notes by this owner key alone. A failure here is only
  // logged and the listing goes on.
  notes::ensure_local_owner_scope_logging_failure(*state.db(), owner_key, store.local_owner_aliases(),
                                                  "listing degraded notes");
  const auto privacy = state.agent().config_copy().privacy;
  if (!privacy.allows_cloud_calls()) return std::vector<db::note::Model>();
  // The cached token is asked for first; get_access_token runs only when none is cached.
  const bool ai_path = store.has_cached_access_token() || store.get_access_token() || *processor;
  if (!ai_path) return std::vector<db::note::Model>();
  auto conn = state.db()->acquire();
  if (!conn) return EnrichmentFailure(EnrichmentFailureKind::Store, "Failed to query degraded notes: ", conn.error());
  auto found = db::NoteRepository(state.clock()).list_heuristic_extractions(**conn, owner_key, kDegradedBatch);
  if (!found) {
    return EnrichmentFailure(EnrichmentFailureKind::Store, "Failed to query degraded notes: ", found.error());
  }
  return std::move(*found);
}

}  // namespace

EnrichmentResult<std::uint32_t> retry_degraded_extractions(const app::AppHandle& app, std::stop_token stop) {
  auto degraded = degraded_notes(*app.state);
  if (!degraded) return degraded.error();
  if (degraded->empty()) return 0u;
  log::info(kReprocessTarget, "Re-running AI extraction for {} degraded notes", degraded->size());
  std::uint32_t upgraded = 0;
  // Only successful runs count: with 10 notes listed and 3 failing, the answer is 7 and the log
  // says 7/10.
  for (const auto& note : *degraded) {
    if (auto rerun = reprocess_note_scoped(app, note.id, std::nullopt, UserContent::Preserve,
                                           ReprocessText::FromClips, stop)) {
      ++upgraded;
    } else {
      log::warn(kReprocessTarget, "Degraded re-run failed for note {}: {}", note.id,
                log::untrusted(rerun.error().text()));
    }
  }
  if (upgraded > 0) {
    log::info(kReprocessTarget, "Degraded queue: {}/{} notes upgraded to AI extraction", upgraded, degraded->size());
  }
  return upgraded;
}

}  // namespace orlix::enrichment
