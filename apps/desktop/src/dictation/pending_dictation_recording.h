// A dictation whose audio was recorded but whose text was not produced (its transcription failed, or the
// account, the privacy settings or the processing cancel moved while it ran) is kept as a pending capture for
// the retry queue: a recording row, a placeholder transcription and a note, under the account that made the
// dictation. Nothing is pasted and no history is written for it.
//   dictation::save_pending_dictation_recording(state, owner.owner_key, recording, fence);
// Blocks on the database: call it where a thread may wait.
#pragma once

#include <string_view>

#include "app/app_state.h"
#include "app/capture_delivery_fence.h"
#include "orlix/audio/recording_result.h"

namespace orlix::dictation {

// The note metadata of a pending dictation, compact JSON.
inline constexpr std::string_view kPendingDictationMetadata = R"({"pendingTranscription":true,"source":"dictation"})";

// Stores `recording` (its WAV's current size, 0 when unreadable) under `owner_key`, removes its recovery
// sidecar and emits "transcription-pending" with the note id through `fence`. When the store fails, only a
// warning is logged and the sidecar stays, so the start-up recovery still finds the audio. The caller learns
// nothing of the outcome.
void save_pending_dictation_recording(const app::AppState& state, std::string_view owner_key,
                                      const audio::RecordingResultDto& recording,
                                      const app::CaptureDeliveryFence& fence);

}  // namespace orlix::dictation
