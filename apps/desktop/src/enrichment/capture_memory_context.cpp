/*
 * Collects the owner's recent note summaries and, outside redact mode, recent interaction logs
 * into one context with a character budget. Memory is optional to the callers, so a failure here
 * yields less context or none, not an error.
 */
#include "enrichment/capture_memory_context.h"

#include <string>
#include <utility>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/db/repository/notes.h"

namespace orlix::enrichment {

std::optional<ai::MemoryContext> build_capture_memory_context(const app::AppState& state, std::string_view owner_key,
                                                              const agent::AgentConfig& config) {
  // A count of zero context notes leaves out the logs too, since this returns before they are
  // read.
  if (config.privacy.disable_memory || config.memory.context_notes == 0) return std::nullopt;

  std::vector<ai::MemoryNote> notes;
  if (auto conn = state.db()->acquire()) {
    auto rows = db::NoteRepository(state.clock()).list_recent_summaries(**conn, owner_key, config.memory.context_notes);
    if (!rows) return std::nullopt;
    for (auto& row : *rows) {
      notes.push_back(ai::MemoryNote{
          .title = std::move(row.title),
          .summary = row.summary.value_or(std::string()),
          .date = time::format_timestamp(row.created_at, time::UtcDesignator::PlusZero),
          .tags = {},
          .note_id = row.id,
      });
    }
  } else {
    return std::nullopt;
  }

  ai::MemoryContext context{.notes = std::move(notes), .logs = {}, .max_chars = kCaptureMemoryBudgetChars};
  if (!config.privacy.redact_mode) {
    // Without a log manager the notes are still used, whereas a failed notes query above gives up
    // the whole context.
    if (auto logs = state.agent().lifecycle_manager(config.memory.log_retention_days)) {
      context.logs = logs->get_recent_logs(kCaptureMemoryLogDays);
    }
  }
  if (context.notes.empty() && context.logs.empty()) return std::nullopt;
  return context;
}

}  // namespace orlix::enrichment
