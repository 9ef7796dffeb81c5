// How a stopped and stored recording becomes text: the final text of the live session that ran during the
// capture when it answers in time, otherwise one batch run over the WAV, through the backend (signed in,
// external processing allowed) or with the local model. Every step first checks that the capture's account and
// privacy settings still hold, so no audio goes out and no result comes back once they changed; the caller
// then keeps the audio queued. A failure carries its reason beside its text, and the callers decide the
// recording's fate on the reason alone. Also: the removal of a capture that turned out to hold no speech.
//   auto text = try_transcribe_stopped_recording(env, runtime, {wav, 9000}, owner_key, std::move(live), false);
//   if (!text && text.error().kind() == TranscriptionFailureReason::NoSpeech) discard_terminal_silence_chain(...);
// Blocks (uploads, model runs, waits): call from the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "contracts/live_transcription.h"
#include "app/runtime.h"
#include "app/transcription_runtime.h"
#include "capture/transcription_failure.h"
#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/steady_clock.h"
#include "orlix/db/connection_pool.h"
#include "orlix/stt/transcription_output.h"

namespace orlix::capture {

inline constexpr std::string_view kNoSpeechDetected = "No speech detected. Try speaking closer to the microphone.";
inline constexpr std::chrono::milliseconds kCloudTokenGrace{1500};

// A transcription and whether its text is the live session's final text (no segments then).
struct StoppedRecordingTranscription {
  stt::TranscriptionOutput transcription;
  bool from_live = false;
};

struct StoppedRecording {
  std::filesystem::path wav_path;
  std::uint64_t duration_ms = 0;
};

// What the waits run on: the monotonic clock of the live-text wait, the wall clock of the results' times, the
// blocking pool that runs the live session's stop, and the stop that ends the waits, the uploads and the local
// model's run (whose failure is then TranscriptionFailureReason::Stopped).
struct TranscriptionEnv {
  time::SteadyClock& clock;
  const time::Clock& wall_clock;
  app::Runtime& runtime;
  std::stop_token stop;
};

// The stop of a transcription that a call waits for: the call's (which the application's end requests too), or
// without a call the application's end alone.
inline std::stop_token transcription_stop(std::stop_token call, const app::Runtime& runtime) {
  return call.stop_possible() ? std::move(call) : runtime.stop_token();
}

// The live text's wait: one second per six seconds of audio, at most 17, plus 3 s (3 to 20 s).
std::chrono::seconds live_final_wait(std::uint64_t duration_ms);

// True when `error`, ASCII case ignored, contains "no speech detected": the reading of a stored
// "transcriptionError", which holds only a text.
bool is_terminal_no_speech_error(std::string_view error);

// The live session's text when it answers non-blank within live_final_wait, otherwise a batch run. With
// `offline_only` the live session is dropped (aborted) and only the local model runs. The live handle is
// always consumed. Errors are the user-facing texts of the batch run, or the privacy text.
Expected<StoppedRecordingTranscription, TranscriptionFailure> try_transcribe_stopped_recording(
    const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime, const StoppedRecording& recording,
    std::string_view owner_key, std::unique_ptr<contracts::LiveTranscriptionStop> live, bool offline_only);

// One batch run: the backend when a token is at hand (a cloud failure falls back to the local model), else
// the local model. Blank text is kNoSpeechDetected.
Expected<stt::TranscriptionOutput, TranscriptionFailure> transcribe_batch_with_runtime(
    const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime, const StoppedRecording& recording,
    std::string_view owner_key, bool offline_only);

// The stored rows of a pending capture.
struct PendingCaptureIds {
  std::int64_t note_id = 0;
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
};

// Removes a capture that held no speech: its placeholder transcription (and with it the note and the link),
// the WAV and the recording's row (marked pruned). When the transcription row cannot be removed the note is
// hidden instead and the recording and its audio are kept; a WAV outside `recordings_dir` is never removed,
// and its row keeps its path. Every failure is logged; nothing is returned.
void discard_terminal_silence_chain(db::ConnectionPool& db, const time::Clock& clock, std::string_view owner_key,
                                    const std::filesystem::path& wav_path, const std::filesystem::path& recordings_dir,
                                    const PendingCaptureIds& ids);

}  // namespace orlix::capture
