// The end of a meeting or voice capture: the audio service is stopped first, then the recording, a placeholder
// transcription, a placeholder note and their link are stored in one transaction and announced
// ("note-created") before any transcription is tried, so captured audio is never lost. The transcription
// follows, and its outcome decides what becomes of the note: transcript stored and the note handed to
// enrichment, left pending for the retry queue, marked too long for the local engine, or discarded as silent.
//   auto result = stop_and_transcribe_owned_with_note_signal(app, std::nullopt, std::nullopt);
//   std::promise<std::int64_t> signal;  auto note = signal.get_future();   // the background stop's early reply
//   run_detached([&] { stop_and_transcribe_owned_with_note_signal(app, type, std::move(signal)); });
// Blocks (audio thread, database, transcription): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "records/capture_text.h"
#include "notes/note_response.h"
#include "capture/stopped_recording_transcription.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/expected.h"
#include "orlix/db/entities/note.h"

namespace orlix::commands {

// The reply of a stop: JSON keys "filePath", "durationMs", "transcription", "noteId", in that order.
struct CaptureResultResponse {
  std::string file_path;
  std::uint64_t duration_ms = 0;
  types::TranscriptResponse transcription;
  std::int64_t note_id = 0;
};
std::string capture_result_to_json(const CaptureResultResponse& result);

// Nothing when the capture holds audio; otherwise removes its WAV and recovery sidecar and answers
// kNoSpeechDetected. Empty: duration below 1 ms, no samples, or a readable file of at most 44 bytes (a bare
// WAV header).
std::optional<std::string> reject_empty_stopped_capture(const audio::RecordingResultDto& recording);

// Stops the capture whose stop slot the caller has claimed and logs "Recording stopped: {path}"; the audio
// service's error text otherwise.
Expected<audio::RecordingResultDto, std::string> stop_audio_only(app::AudioService& service);

// The audio of a stopped capture and the live transcript taken over from it, if one ran.
struct StoppedCaptureAudio {
  audio::RecordingResultDto recording;
  std::unique_ptr<app::LiveTranscriptionStop> live;
};

// Ends the running capture for a stop that keeps its audio: claims the stop slot, shows the transcribing state
// with `tooltip`, stops the audio, takes the live transcript over, reports the audio's integrity and refuses an
// empty capture. Every failure resets the state with `reset_state` and answers its text.
Expected<StoppedCaptureAudio, std::string> stop_capture_audio(const app::AppHandle& app, std::string_view tooltip,
                                                              void (*reset_state)(const app::AppHandle&));

// Removes the capture's recovery sidecar once its rows are stored, so the next start does not queue it again;
// a failure is logged.
void acknowledge_stored_capture(const audio::RecordingResultDto& recording);

// Cuts segment times that a model placed past the end of the recording back to its end.
void keep_inside_recording(std::vector<stt::TranscriptionSegment>& segments, std::uint64_t duration_ms);

// The provider a transcription is stored and shown under: "Gladia-Live", "Gladia" or "WhisperLocal".
std::string transcription_provider_name(const StoppedRecordingTranscription& transcribed);

// The reply describing `recording` and its transcription as transcribed (never the redacted text); the live
// session's text carries no segments.
CaptureResultResponse transcribed_capture_reply(const audio::RecordingResultDto& recording,
                                                const StoppedRecordingTranscription& transcribed,
                                                std::int64_t note_id);

// The whole stop. `note_type_override` replaces the capture's own note type when given. `note_signal`, when
// given, receives the note id right after "note-created"; it is dropped without a value on every other way out
// (a failure before the note exists, or an account switch during the stop).
Expected<CaptureResultResponse, std::string> stop_and_transcribe_owned_with_note_signal(
    const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
    std::optional<std::promise<std::int64_t>> note_signal);

}  // namespace orlix::commands
