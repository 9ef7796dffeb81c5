/*
 * Stores a finished dictation as one history row, or skips it quietly when there is nothing to
 * store or the user has turned history off. The checks run from cheap to costly: blank texts
 * first, then the connection, then the setting read through that connection. Only a failed
 * connection or a failed save is reported to the caller.
 */
#include "dictation/dictation_history.h"

#include "dictation/content_hash.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_pipeline_version.h"
#include "dictation/dictation_presets.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/dictations.h"
#include "orlix/db/repository/settings.h"

namespace orlix::dictation {
namespace {

// On unless the setting reads as off; a failed read counts as on.
bool history_enabled(db::Connection& conn) {
  // The result has two layers: an error when the read failed, and an empty value when the setting
  // was never stored. Both leave the history on.
  auto stored = db::SettingsRepository().get(conn, kDictationHistoryEnabledKey);
  if (!stored) {
    log::warn(kDictationTarget, "Failed to load dictationHistoryEnabled setting: {}", stored.error().to_string());
    return true;
  }
  if (!*stored) return true;
  return parse_bool_setting(**stored, true);
}

// NaN passes both comparisons unchanged.
float clamped_confidence(float confidence) {
  // A confidence of 1.2 is stored as 1 and one of -0.1 as 0.
  if (confidence < 0.0F) return 0.0F;
  if (confidence > 1.0F) return 1.0F;
  return confidence;
}

constexpr std::string_view kSaveFailedLead = "Failed to save dictation history: ";

}  // namespace

std::optional<DictationFailure> save_dictation_history(const app::AppState& state, std::string_view owner_key,
                                                      std::string_view raw_text,
                                                      const DictationFormatOutcome& outcome,
                                                      const std::optional<app::CursorContext>& context) {
  // Tested before a connection is taken, so a blank dictation costs no database work.
  if (text::is_blank(raw_text) || text::is_blank(outcome.formatted_text)) return std::nullopt;
  auto lease = state.db()->acquire();
  if (!lease) return DictationFailure(DictationFailureKind::Store, std::string(kSaveFailedLead), lease.error());
  if (!history_enabled(**lease)) return std::nullopt;

  // Settled before the row is built because the content hash covers it too; the hash and the
  // stored column must use the same value for repeats to match.
  const std::string content_type = text::is_blank(outcome.content_type) ? "other" : outcome.content_type;
  db::NewDictation row{.raw_text = std::string(raw_text),
                       .formatted_text = outcome.formatted_text,
                       .content_type = content_type,
                       .confidence = clamped_confidence(outcome.confidence),
                       .recipient = outcome.recipient,
                       .subject = outcome.subject,
                       .language = outcome.language,
                       .content_hash = compute_content_hash(raw_text, outcome.formatted_text, content_type),
                       .pipeline_version = std::string(kDictationNotePipelineVersion),
                       .rules_applied = outcome.rules_applied,
                       .model = outcome.model};
  // Without a context the row is still saved, with its source fields left unset.
  if (context) {
    row.source_app = context->app_name;
    row.source_bundle_id = context->bundle_id;
  }
  auto saved = db::DictationRepository(state.clock()).save(**lease, owner_key, row);
  if (!saved) return DictationFailure(DictationFailureKind::Store, std::string(kSaveFailedLead), saved.error());
  return std::nullopt;
}

}  // namespace orlix::dictation
