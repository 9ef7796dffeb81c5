/*
 * Ends a running capture, checks that its audio is worth keeping, and shapes the reply sent once
 * it is transcribed. stop_capture_audio does the first part: its order of claim, stop, live
 * takeover and slot release decides what state a failure leaves behind. The other functions are
 * called separately with the recording it hands over: sizing the file, clamping segment times,
 * naming the provider, building the reply and withholding it when the owner no longer matches.
 * Failed cleanup of files is logged and does not change the answer.
 */
#include "capture/stopped_capture.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/capture_delivery_fence.h"
#include "app/capture_status.h"
#include "app/logging.h"
#include "capture/audio_liveness.h"
#include "orlix/core/log.h"

namespace orlix::capture {
namespace {

// Copies one to one and in order, so an empty input gives an empty list.
std::vector<notes::types::SegmentResponse> segment_responses(const std::vector<stt::TranscriptionSegment>& segments) {
  std::vector<notes::types::SegmentResponse> out;
  out.reserve(segments.size());
  for (const auto& s : segments) {
    out.push_back({.start_ms = s.start_ms, .end_ms = s.end_ms, .text = s.text, .speaker = s.speaker,
                   .confidence = s.confidence});
  }
  return out;
}

}  // namespace

std::optional<std::string> reject_empty_stopped_capture(const audio::RecordingResultDto& recording) {
  // The error_code overload keeps a missing or unreadable file from throwing. Its size is then
  // unknown, which alone does not make the capture empty: duration and sample count still decide.
  std::error_code size_error;
  const auto size = std::filesystem::file_size(recording.wav_path, size_error);
  const bool size_known = !size_error;
  const bool empty = recording.duration_ms < 1 || recording.samples_written == 0 || (size_known && size < 45);
  if (!empty) return std::nullopt;
  log::warn(app::kAppTarget,
            "Recording contained no audio samples; skipping persistence and cloud retries duration_ms={} "
            "sample_count={} file_size={}",
            recording.duration_ms, recording.samples_written,
            size_known ? std::to_string(size) : std::string("absent"));
  std::error_code removed;
  // A WAV that is already gone is what this step wants, so only other errors are logged.
  if (!std::filesystem::remove(recording.wav_path, removed) && removed &&
      removed != std::errc::no_such_file_or_directory) {
    log::warn(app::kAppTarget, "Failed to remove empty recording path={} error={}",
              log::untrusted(recording.wav_path), removed.message());
  }
  // Nothing was stored here, but the sidecar has to go too, or the next start would queue the
  // rejected capture.
  acknowledge_stored_capture(recording);
  return std::string(kNoSpeechDetected);
}

void acknowledge_stored_capture(const audio::RecordingResultDto& recording) {
  if (auto acknowledged = recording.acknowledge_persisted(); !acknowledged) {
    log::warn(app::kAppTarget, "{}", acknowledged.error().to_string());
  }
}

std::int64_t recording_file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// A model's timestamps can run past the audio (a damaged or untrained model guesses them); the stored and
// shown segments stay inside the recording.
void keep_inside_recording(std::vector<stt::TranscriptionSegment>& segments, std::uint64_t duration_ms) {
  // A zero duration gives no end to clamp to; without this return every segment would collapse to
  // 0.
  if (duration_ms == 0) return;
  for (auto& s : segments) {
    // In a 10000 ms recording, 9500 to 12000 becomes 9500 to 10000, while 11000 to 12000 becomes
    // 10000 to 10000: a segment wholly past the end stays in the list with no length.
    s.start_ms = std::min(s.start_ms, duration_ms);
    s.end_ms = std::min(s.end_ms, duration_ms);
  }
}

std::string transcription_provider_name(const StoppedRecordingTranscription& transcribed) {
  // Tested first because a live transcription also has from_cloud set and would otherwise be named
  // "Gladia".
  if (transcribed.from_live) return "Gladia-Live";
  return transcribed.transcription.from_cloud ? "Gladia" : "WhisperLocal";
}

CaptureResult<CaptureResultResponse> deliver_to_capture_owner(const app::AppState& state,
                                                              const app::CaptureOwnerContext& owner,
                                                              CaptureResultResponse reply) {
  // A refusal replaces the whole reply, so none of the transcript reaches the session that is now
  // signed in.
  if (auto refused = app::capture_result_refusal(state, owner)) return Failure(CaptureFailureKind::Failed, *refused);
  return reply;
}

CaptureResultResponse transcribed_capture_reply(const audio::RecordingResultDto& recording,
                                                const StoppedRecordingTranscription& transcribed,
                                                std::int64_t note_id) {
  const auto& out = transcribed.transcription;
  return CaptureResultResponse{
      .file_path = recording.wav_path,
      .duration_ms = recording.duration_ms,
      .transcription = notes::types::TranscriptResponse{.text = out.text,
                                                 .language = out.language,
                                                 .confidence = out.confidence,
                                                 .duration_ms = recording.duration_ms,
                                                 .segments = transcribed.from_live
                                                                 ? std::vector<notes::types::SegmentResponse>{}
                                                                 : segment_responses(out.segments),
                                                 .provider = transcription_provider_name(transcribed)},
      .note_id = note_id,
  };
}

CaptureResult<audio::RecordingResultDto> stop_audio_only(contracts::AudioService& service) {
  auto stopped = service.stop();
  if (!stopped) return audio_failure(stopped.error());
  log::info(app::kAppTarget, "Recording stopped: {}", log::untrusted(stopped->wav_path));
  return std::move(*stopped);
}

CaptureResult<StoppedCaptureAudio> stop_capture_audio(const app::AppHandle& app, std::string_view tooltip,
                                                      void (*reset_state)(const app::AppHandle&)) {
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  const auto service = state.audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available");
  // A refused claim returns before anything is changed, so a stop already under way keeps its
  // generation, display and owner context.
  auto claim = service->begin_recording_operation("stop");
  if (!claim) return audio_failure(claim.error());

  capture.advance_capture_generation();
  app::show_capture_transcribing(app, tooltip);

  auto stopped = stop_audio_only(*service);
  std::unique_ptr<contracts::LiveTranscriptionStop> live;
  // Taken over even when the audio stop failed, so the live session does not stay active; on a
  // failure path the local handle is destroyed with the scope.
  if (const auto& direct = state.agent().live_transcription()) live = direct->take_active_after_grace();
  // A caller that needs the owner later, as deliver_to_capture_owner does, must have read the
  // context before this call.
  capture.clear_capture_owner_context();
  // Gives the stop slot back now instead of at the end of the scope, so it is not held during the
  // integrity report and the file checks.
  claim->reset();

  // Created only after the audio stop was attempted: the earlier returns must leave the state
  // alone, while each return below resets it unless keep() runs.
  ResetStateOnExit reset_unless_kept(app, reset_state);
  if (!stopped) return stopped.error();
  report_audio_integrity(app, *stopped);
  if (auto rejected = reject_empty_stopped_capture(*stopped)) return Failure(CaptureFailureKind::Failed, *rejected);
  // On success the transcribing state stays up, and returning to idle becomes the caller's duty.
  reset_unless_kept.keep();
  return StoppedCaptureAudio{.recording = std::move(*stopped), .live = std::move(live)};
}

}  // namespace orlix::capture
