/*
 * Turns a stopped recording into text by trying sources in order: the live session's final text,
 * the cloud upload, then the local model. A source that fails or hears nothing passes the
 * recording to the next, but a privacy or account change ends the chain at once, and offline-only
 * mode goes straight to the local model. Privacy is checked again around the slow steps, because
 * settings can move while a wait, upload or model run is in progress. Failures travel as a reason
 * with a text, and callers branch on the reason. The last function removes the rows and audio of a
 * capture without speech.
 */
#include "capture/stopped_recording_transcription.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "capture/cloud_audio_chunks.h"
#include "capture/cloud_transcription.h"
#include "capture/recording_file_removal.h"
#include "capture/transcript_segments.h"
#include "cloud/cloud_request_support.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/recordings.h"
#include "orlix/db/repository/transcriptions.h"
#include "transcription_service/transcription_service.h"

namespace orlix::capture {
namespace {

using Transcript = Expected<stt::TranscriptionOutput, TranscriptionFailure>;
using Reason = TranscriptionFailureReason;

TranscriptionFailure privacy_changed() {
  return {Reason::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing)};
}
TranscriptionFailure no_speech() { return {Reason::NoSpeech, std::string(kNoSpeechDetected)}; }
TranscriptionFailure failed(std::string text) { return {Reason::Failed, std::move(text)}; }

// A failure that keeps the audio for its own account or a later retry rather than trying another engine.
bool is_guard_failure(const TranscriptionFailure& failure) {
  return failure.kind() == Reason::PrivacyChanged || failure.kind() == Reason::AccountChanged;
}

// The live session's final text, taken on the blocking pool so that the wait below keeps its own deadline
// and its privacy checks. The session stays with that task until its stop returns.
struct LiveFinal {
  // Guards the text between the dedicated thread that writes it and the waiter that reads it.
  std::mutex mu;
  // Empty until the session's stop returns; then it holds either the text or the session's error.
  std::optional<Result<std::string>> text;  // guarded by mu
  // Requested once the text is stored, and also at shutdown, so a wake-up does not prove that
  // there is a text: the reader must look at `text`.
  std::stop_source answered;
};

// Text ends the transcription with a result and PrivacyChanged ends it with a failure; Empty,
// TimedOut and Failed send the recording on to the batch run.
enum class LiveOutcome { Text, Empty, TimedOut, Failed, PrivacyChanged };

// `text` is filled only for Text and `failure` only for Failed, so the outcome must be read first.
struct LiveWaitResult {
  LiveOutcome outcome = LiveOutcome::TimedOut;
  std::string text;                     // the trimmed text
  std::optional<error::Error> failure;  // why the session gave no text
};

// Hands the session's blocking stop to another thread and sleeps until an answer, a privacy move,
// a shutdown or the deadline, whichever comes first. A late answer is written into the shared
// LiveFinal, which the thread keeps alive, and is then dropped.
LiveWaitResult wait_for_live_final(const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime,
                                   std::unique_ptr<contracts::LiveTranscriptionStop> live, std::chrono::seconds wait) {
  auto final = std::make_shared<LiveFinal>();
  std::shared_ptr<contracts::LiveTranscriptionStop> session(std::move(live));
  // A thread of its own: this stop is itself a task of the blocking pool and waits for the final text.
  env.runtime.spawn_dedicated([final, session] {
    // Runs without the lock, so a waiter whose deadline has passed can still take the lock and
    // leave while this call blocks.
    auto text = session->stop_and_get_final();
    {
      std::lock_guard lock(final->mu);
      final->text = std::move(text);
    }
    // Signalled after the text is stored and the lock released; the other way round, the waiter
    // could wake, find no text and report a timeout.
    final->answered.request_stop();
  });
  // Leaves the thread's closure as the session's owner, so a timeout here does not destroy a
  // session whose stop is still running.
  session.reset();
  // A shutdown ends the wait as the deadline would.
  std::stop_callback on_shutdown(env.stop, [final] { final->answered.request_stop(); });

  // Registered before the first check, so that a privacy move right after it still ends the wait.
  const auto privacy_moved = runtime.privacy_moves->register_waiter();
  // The sleep takes a single token, so both signals are joined here. The callbacks are declared
  // after `wake` and so are destroyed before it, which keeps their references valid. An answer
  // that came before registration is not lost: a stop_callback on an already stopped token runs at
  // once.
  std::stop_source wake;
  std::stop_callback on_answer(final->answered.get_token(), [&wake] { wake.request_stop(); });
  std::stop_callback on_move(privacy_moved.wake_token(), [&wake] { wake.request_stop(); });
  // With privacy already changed there is nothing to wait for. The result of the sleep is ignored
  // because the state read below decides.
  if (!runtime.privacy_changed()) (void)env.clock.sleep_until(env.clock.now() + wait, wake.get_token());
  std::lock_guard lock(final->mu);
  // What counts is whether a text is there, not what ended the sleep, so an answer that lands
  // right at the deadline is still used.
  if (!final->text) return {runtime.privacy_changed() ? LiveOutcome::PrivacyChanged : LiveOutcome::TimedOut, {}};
  if (!*final->text) return {LiveOutcome::Failed, {}, final->text->error()};
  std::string trimmed(text::trim_white_space(**final->text));
  if (trimmed.empty()) return {LiveOutcome::Empty, {}};
  return {LiveOutcome::Text, std::move(trimmed)};
}

// Builds the result of both the single upload and the joined chunks; callers pass the duration of
// the whole recording, not of a chunk.
stt::TranscriptionOutput cloud_output(const TranscriptionEnv& env, std::string text, std::string language,
                                      std::vector<stt::TranscriptionSegment> segments, float confidence,
                                      std::uint64_t duration_ms) {
  stt::TranscriptionOutput out;
  out.text = std::move(text);
  out.language = std::move(language);
  out.segments = std::move(segments);
  out.confidence = confidence;
  out.duration_ms = duration_ms;
  out.created_at = env.wall_clock.now();
  out.from_cloud = true;
  return out;
}

// Steps 7.2 to 7.5 of a cloud run: the chunks, one upload each, their texts joined.
Transcript transcribe_cloud_chunks(const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime,
                                   const StoppedRecording& recording, std::string& token) {
  auto chunks = prepare_cloud_audio_chunks(recording.wav_path, recording.duration_ms);
  if (!chunks) return failed("Cloud audio preparation worker failed: " + chunks.error());
  // Cutting the audio can take a while, so privacy is checked again before the first upload.
  if (runtime.privacy_changed()) return privacy_changed();
  const std::string file = recording.wav_path.string();
  // A single chunk starts at 0, so its segments need no shift and its language and confidence are
  // taken as they are.
  if (chunks->size() == 1) {
    const auto& chunk = chunks->front();
    auto reply = transcribe_cloud_with_runtime(runtime, token, chunk.path, chunk.duration_ms, std::nullopt,
                                               std::nullopt, env.stop);
    if (!reply) return reply.error();
    std::string trimmed(text::trim_white_space(reply->text));
    if (trimmed.empty()) return no_speech();
    return cloud_output(env, std::move(trimmed), reply->language, std::move(reply->segments), reply->confidence,
                        recording.duration_ms);
  }

  log::info(app::kAppTarget,
            "Splitting long batch transcription for cloud upload file={} duration_ms={} chunk_count={} "
            "single_upload_max_duration_ms={} single_upload_max_bytes={}",
            log::untrusted(file), recording.duration_ms, chunks->size(), kSingleUploadMaxDurationMs,
            kSingleUploadMaxBytes);
  std::vector<std::string> texts;
  std::vector<stt::TranscriptionSegment> segments;
  std::string language = "auto";
  float confidence_sum = 0;
  std::uint64_t offset_ms = 0;
  for (std::size_t i = 0; i < chunks->size(); ++i) {
    const auto& chunk = (*chunks)[i];
    log::info(app::kAppTarget,
              "Submitting cloud transcription chunk file={} chunk={} chunk_count={} chunk_duration_ms={} chunk_path={}",
              log::untrusted(file), i + 1, chunks->size(), chunk.duration_ms, log::untrusted(chunk.path.string()));
    auto reply = transcribe_cloud_with_runtime(runtime, token, chunk.path, chunk.duration_ms, std::nullopt,
                                               std::nullopt, env.stop);
    // One failed chunk fails the whole cloud run. The texts gathered so far are dropped, and a
    // fallback transcribes the full recording instead of filling a gap.
    if (!reply) return reply.error();
    // The chunk's start is the sum of the durations before it: with chunks of 60000, 60000 and
    // 30000 ms the offsets are 0, 60000 and 120000.
    const std::uint64_t chunk_offset = offset_ms;
    // Advanced before the blank check below, since a silent chunk still takes up time; otherwise
    // all later segments would be placed too early. The sum stops at UINT64_MAX instead of
    // wrapping to a small offset.
    offset_ms = chunk.duration_ms > UINT64_MAX - offset_ms ? UINT64_MAX : offset_ms + chunk.duration_ms;
    std::string trimmed(text::trim_white_space(reply->text));
    // A blank chunk adds no text, language, confidence or segments, and is not an error while
    // another chunk has speech.
    if (trimmed.empty()) continue;
    texts.push_back(std::move(trimmed));
    // The last chunk with text decides the language of the whole transcription.
    language = reply->language;
    confidence_sum += reply->confidence;
    auto shifted = shift_segments(reply->segments, chunk_offset);
    segments.insert(segments.end(), shifted.begin(), shifted.end());
  }
  // Also keeps the division for the mean below from having a zero count.
  if (texts.empty()) return no_speech();
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) joined += "\n\n";
    joined += texts[i];
  }
  // The mean over chunks with text, each weighing the same whatever its length: 0.9, a blank chunk
  // and 0.7 give 0.8.
  const float confidence = confidence_sum / static_cast<float>(texts.size());
  return cloud_output(env, std::move(joined), std::move(language), std::move(segments), confidence,
                      recording.duration_ms);
}

// Serves two cases: offline-only mode, which insists on a local model, and the fallback of a batch
// run without a token or with a failed upload. The mode picks both the service call and the
// wording of the error.
Transcript transcribe_local(const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime,
                            const StoppedRecording& recording, bool offline_only) {
  const auto& service = runtime.transcription_service;
  if (!service) {
    return failed(offline_only ? "Offline-only mode requires a local Whisper model path in Settings."
                               : "Transcription unavailable. Sign in to ORLIX Cloud or install a Whisper model.");
  }
  if (runtime.privacy_changed()) return privacy_changed();
  if (offline_only && !service->has_local_model()) {
    return failed("Offline-only mode requires a local Whisper model path.");
  }
  // Held for the whole model run. Privacy is checked again straight after, because it may have
  // changed while this call waited for the lock.
  const auto held = runtime.acquire_privacy_lock();
  if (runtime.privacy_changed()) return privacy_changed();
  auto out = offline_only ? service->transcribe_recording_local(recording.wav_path, env.stop)
                          : service->transcribe_file(recording.wav_path, env.stop);
  // Comes before the result is looked at, so a privacy change outranks both a finished text and an
  // engine error.
  if (runtime.privacy_changed()) return privacy_changed();
  if (!out) return transcription_failure_of(out.error());
  if (text::trim_white_space(out->text).empty()) return no_speech();
  return std::move(*out);
}

// The token of a cloud run, after one short wait for a hosted sign-in that has not published one yet.
Expected<std::optional<std::string>, app::TokenFailure> cloud_token(const app::TranscriptionRuntime& runtime,
                                                                    const StoppedRecording& recording,
                                                                    std::stop_token stop) {
  auto token = runtime.resolve_access_token(stop);
  if (!token) return token.error();
  // An error has already returned above; an empty token is no error but means that nobody is
  // signed in yet, and only that case goes on to the wait.
  if (*token) return token;
  auto& store = *runtime.auth_store;
  if (!store.clerk_session_sync_enabled()) return token;
  log::info(app::kAppTarget,
            "Waiting briefly for Clerk to publish a fresh cloud transcription token file={} duration_ms={} grace_ms={}",
            log::untrusted(recording.wav_path.string()), recording.duration_ms, kCloudTokenGrace.count());
  // Waiting for the capture's own sign-in generation keeps a token from another sign-in out of
  // this run. Without a recorded generation the store is read once, with no wait.
  if (runtime.auth_generation) {
    return store.wait_for_access_token_for_generation(*runtime.auth_generation, kCloudTokenGrace);
  }
  return store.get_access_token();
}

}  // namespace

// The division drops the remainder: 9000 ms gives 1 + 3 = 4 s and 59000 ms gives 9 + 3 = 12 s.
// From 102000 ms on the wait stays at 20 s.
std::chrono::seconds live_final_wait(std::uint64_t duration_ms) {
  return std::chrono::seconds(std::min<std::uint64_t>(duration_ms / 6000, 17) + 3);
}

bool is_terminal_no_speech_error(std::string_view error) { return cloud::body_mentions(error, {"no speech detected"}); }

Expected<StoppedRecordingTranscription, TranscriptionFailure> try_transcribe_stopped_recording(
    const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime, const StoppedRecording& recording,
    std::string_view owner_key, std::unique_ptr<contracts::LiveTranscriptionStop> live, bool offline_only) {
  const auto started = env.clock.now();
  if (runtime.privacy_changed()) return privacy_changed();
  // Dropped before the live branch, so offline-only mode never waits for or uses a live text.
  if (offline_only) live.reset();
  if (live) {
    // Lives until the end of the live branch, so it is released before the batch run, whose local
    // path takes the lock itself.
    const auto held = runtime.acquire_privacy_lock();
    if (runtime.privacy_changed()) return privacy_changed();
    const auto wait = live_final_wait(recording.duration_ms);
    auto result = wait_for_live_final(env, runtime, std::move(live), wait);
    switch (result.outcome) {
      case LiveOutcome::PrivacyChanged: return privacy_changed();
      case LiveOutcome::Text: {
        const auto elapsed = std::chrono::duration<double>(env.clock.now() - started);
        log::info(app::kAppTarget, "Live transcription complete in {:.3f}s: {} chars", elapsed.count(),
                  result.text.size());
        stt::TranscriptionOutput out;
        out.text = std::move(result.text);
        // The session hands back only a string, so language and confidence are fixed values and
        // the segments stay empty.
        out.language = "auto";
        out.confidence = 0.95f;
        out.duration_ms = recording.duration_ms;
        out.created_at = env.wall_clock.now();
        out.from_cloud = true;
        return StoppedRecordingTranscription{std::move(out), true};
      }
      case LiveOutcome::Empty:
        log::warn(app::kAppTarget,
                  "Live transcription returned empty text (duration={}ms). Falling back to batch transcription.",
                  recording.duration_ms);
        break;
      case LiveOutcome::TimedOut:
        log::warn(app::kAppTarget,
                  "Live transcription finalization timed out after {}s (duration={}ms). Falling back to batch "
                  "transcription.",
                  wait.count(), recording.duration_ms);
        break;
      case LiveOutcome::Failed:
        log::warn(app::kAppTarget, "Live transcription failed, falling back to batch: {}",
                  log::untrusted(result.failure->to_string()));
        // Each case that breaks out of the switch continues with the batch run below; the others
        // have returned.
        break;
    }
    offline_only = false;
  }
  auto batch = transcribe_batch_with_runtime(env, runtime, recording, owner_key, offline_only);
  if (!batch) return batch.error();
  return StoppedRecordingTranscription{std::move(*batch), false};
}

// Decides between cloud and local. Offline-only mode leaves before any account or token is
// touched; otherwise the account is compared with `owner_key` before the token is fetched and
// again before the upload.
Expected<stt::TranscriptionOutput, TranscriptionFailure> transcribe_batch_with_runtime(
    const TranscriptionEnv& env, const app::TranscriptionRuntime& runtime, const StoppedRecording& recording,
    std::string_view owner_key, bool offline_only) {
  if (runtime.privacy_changed()) return privacy_changed();
  if (offline_only) return transcribe_local(env, runtime, recording, true);
  if (auto changed = app::ensure_runtime_auth_owner_unchanged(runtime, owner_key)) {
    return TranscriptionFailure{Reason::AccountChanged, std::move(*changed)};
  }
  auto token = cloud_token(runtime, recording, env.stop);
  // A token error ends the run, unlike a missing token, which goes on to the local model below.
  if (!token) return transcription_failure_of(token.error());
  if (!*token) {
    log::warn(app::kAppTarget,
              "Cloud transcription skipped: no authenticated token available after refresh attempt, using local "
              "provider file={} duration_ms={}",
              log::untrusted(recording.wav_path.string()), recording.duration_ms);
    return transcribe_local(env, runtime, recording, false);
  }
  // Fetching the token can wait up to kCloudTokenGrace, long enough for another account to sign
  // in; without this second check the recording could be uploaded under that account.
  if (auto changed = app::ensure_runtime_auth_owner_unchanged(runtime, owner_key)) {
    return TranscriptionFailure{Reason::AccountChanged, std::move(*changed)};
  }
  if (runtime.privacy_changed()) return privacy_changed();
  auto cloud = transcribe_cloud_chunks(env, runtime, recording, **token);
  if (cloud) return cloud;
  if (runtime.privacy_changed()) return privacy_changed();
  // The account guard of the upload itself keeps its text: the audio stays queued for its own account.
  if (is_guard_failure(cloud.error())) return cloud;
  // Reached by the remaining cloud failures, no speech included: the local model gets its own try,
  // and its answer replaces the cloud's error.
  log::warn(app::kAppTarget, "Cloud transcription failed, falling back to local: {}",
            log::untrusted(cloud.error().text()));
  return transcribe_local(env, runtime, recording, false);
}

// Works from the transcription row outwards: the row goes first, then the WAV, then the recording
// is marked pruned. A failure at the first step stops before the audio is touched, so a capture
// whose row remains keeps its sound.
void discard_terminal_silence_chain(db::ConnectionPool& db, const time::Clock& clock, std::string_view owner_key,
                                    const std::filesystem::path& wav_path, const std::filesystem::path& recordings_dir,
                                    const PendingCaptureIds& ids) {
  auto conn = db.acquire();
  if (!conn) {
    log::warn(app::kAppTarget,
              "Failed to hard-delete terminal-silence transcription; hiding note instead note_id={} "
              "transcription_id={} error={}",
              ids.note_id, ids.transcription_id, conn.error().to_string());
    return;
  }
  const db::TranscriptionRepository transcriptions(clock);
  // Gathers lookup and delete into one Status, so that a database error and a missing row share
  // the fallback below. The delete takes only the id, so the lookup with `owner_key` is what ties
  // the row to its owner.
  Status removed = [&]() -> Status {
    auto row = transcriptions.get_by_id(**conn, owner_key, ids.transcription_id);
    if (!row) return row.error();
    if (!*row) return error::Error::not_found("Transcription not found");
    auto deleted = transcriptions.delete_by_id(**conn, ids.transcription_id);
    if (!deleted) return deleted.error();
    return ok();
  }();
  if (!removed) {
    log::warn(app::kAppTarget,
              "Failed to hard-delete terminal-silence transcription; hiding note instead note_id={} "
              "transcription_id={} error={}",
              ids.note_id, ids.transcription_id, removed.error().to_string());
    (void)db::NoteRepository(clock).soft_delete(**conn, owner_key, ids.note_id);
    // Leaves before the file step, because the transcription row still exists and its audio must
    // stay with it.
    return;
  }
  // A path outside the recordings folder is not ours to remove: the file and the row's path both stay.
  const RecordingRemoval removal = remove_recording_file(wav_path, recordings_dir);
  if (removal.outcome == RecordingRemoval::Outcome::Outside) return;
  if (removal.outcome == RecordingRemoval::Outcome::Removed) {
    log::debug(app::kAppTarget, "Deleted terminal-silence WAV note_id={}", ids.note_id);
  } else if (removal.outcome == RecordingRemoval::Outcome::Failed) {
    log::warn(app::kAppTarget, "Failed to delete terminal-silence WAV note_id={} path={} error={}", ids.note_id,
              log::untrusted(wav_path.string()), removal.error.message());
  }
  // Comes after the file step, since the outside case above has to return with the row's path
  // unchanged.
  if (auto pruned = db::RecordingRepository(clock).mark_pruned(**conn, ids.recording_id, owner_key); !pruned) {
    log::warn(app::kAppTarget,
              "Terminal-silence note was removed but recording could not be pruned note_id={} recording_id={} error={}",
              ids.note_id, ids.recording_id, pruned.error().to_string());
  }
}

}  // namespace orlix::capture
