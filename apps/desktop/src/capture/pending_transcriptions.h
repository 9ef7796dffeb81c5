// The pending-transcription queue: the signed-in owner's notes whose capture was saved but whose transcription
// never finished. One pass selects them all and claims each (a stop or another pass transcribing the same
// note is left alone), removes the notes that can never succeed (no speech, audio lost for good), leaves
// waiting those whose audio is still on its way, transcribes at most kMaxAudioRetriesPerPass recordings,
// stores each transcript and hands the note to enrich_retried_note. A pass never waits: whatever it cannot
// settle now stays pending for a later pass.
//   auto resolved = retry_pending_transcriptions_pass(app);   // the notes that left the queue
// Blocks (transcription, the backend, the database): run it on the blocking pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "orlix/core/expected.h"

namespace orlix::capture {

inline constexpr std::size_t kMaxAudioRetriesPerPass = 3;
// A recording file below this size is a bare WAV header at most: no speech in it.
inline constexpr std::uintmax_t kMinSpeechFileBytes = 45;

// The number of notes that left the queue ("note-ai-complete" sent for each), or Store: the owner-scope
// adoption's error, or "Failed to query pending notes: {}". `stop` is the stop of the call that waits for the
// pass, which the application's end requests too (none: the application's end alone): it stops the
// transcription under way, and the pass ends there.
CaptureResult<std::uint32_t> retry_pending_transcriptions_pass(const app::AppHandle& app, std::stop_token stop = {});

}  // namespace orlix::capture
