#include "dictation/stopped_dictation_note.h"

#include "dictation/dictation_history.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_note.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

DictationResult<std::int64_t> save_stopped_dictation_note(const app::AppState& state,
                                                          const DictationTranscriptResult& transcript,
                                                          const DictationFormatOutcome& format,
                                                          const std::optional<app::CursorContext>& target,
                                                          db::ProcessingStatus status) {
  return save_dictation_note(state, {.recording = transcript.recording,
                                     .transcript = transcript.text,
                                     .language = transcript.language,
                                     .provider = transcript.provider,
                                     .owner_key = transcript.owner_key,
                                     .confidence = transcript.confidence,
                                     .format = format,
                                     .context = target,
                                     .status = status});
}

DictationResult<std::int64_t> preserve_dictation_after_account_switch(
    const app::AppState& state, const app::CaptureOwnerContext& owner, const DictationTranscriptResult& transcript,
    const DictationFormatOutcome& format, const std::optional<app::CursorContext>& target) {
  if (auto failed = save_dictation_history(state, owner.owner_key, transcript.text, format, target)) {
    log::warn(kDictationTarget, "Failed to preserve stale-account dictation history: {} (owner_key={})",
              failed->text(), log::untrusted(owner.owner_key));
  }
  auto note_id = save_stopped_dictation_note(state, transcript, format, target, db::ProcessingStatus::Completed);
  if (!note_id) return note_id.error();
  log::info(kDictationTarget, "Dictation preserved without paste or UI delivery after account switch (note_id={}, owner_key={})",
            *note_id, log::untrusted(owner.owner_key));
  return *note_id;
}

}  // namespace orlix::dictation
