/*
 * Turns a finished recording into a transcript or a failure, with a cloud attempt first and a
 * local attempt second. finalise_batch drives both: try_cloud either settles the outcome or
 * returns none, and none leads on to transcribe_locally. The two parts share the mutable context:
 * the cloud part leaves its request for the local engine and the reason there, and the local part
 * reads force_local and the reason afterwards, so their order matters. The captured privacy
 * generation is compared with the current one at the start of both parts and again before the
 * retry.
 */
#include "dictation/batch_finalisation.h"

#include <chrono>
#include <utility>

#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_transcription.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_start_support.h"
#include "dictation/privacy_guarded_wait.h"
#include "dictation/transcript_audit.h"
#include "orlix/core/log.h"
#include "orlix/stt/whisper/whisper_engine.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;
using CloudOutcome = Expected<cloud::CloudTranscription, cloud::CloudError>;

// Spent at most once per finalisation, between an expired first call and its retry.
constexpr milliseconds kRefreshedTokenWait{900};
constexpr std::string_view kCloudLabel = "Cloud-Gladia";

TranscriptFailure privacy_error() { return retryable_failure(std::string(app::kPrivacyChangedWhileProcessing)); }

// One cloud call within the batch budget under the privacy guard; none on the privacy move (the caller ends).
GuardedOutcome<CloudOutcome> call_cloud(FinalisationContext& context, const std::string& token) {
  const auto& state = *context.app.state;
  const auto request = cloud::CloudTranscribeRequest{.audio_path = context.recording.wav_path,
                                                     .duration_ms = context.duration_ms(),
                                                     .language = context.language};
  auto privacy = state.capture().privacy_generation();
  auto store = state.auth_store();
  const auto captured = context.captured_privacy_generation;
  const auto owner = context.owner;
  // The validator holds copies of the generation handle, the store handle and the owner, so it
  // never reads the context. Each call compares the live values with the captured ones; when
  // privacy and account have both moved, privacy is what it reports.
  cloud::CloudValidator validator = [privacy, store, captured, owner]() -> std::optional<cloud::CloudError> {
    if (privacy->load(std::memory_order_acquire) != captured) return cloud::CloudError::privacy_changed();
    if (store->local_owner_key() != owner.owner_key || store->clerk_session_generation() != owner.session_generation) {
      return cloud::CloudError::account_changed();
    }
    return std::nullopt;
  };
  const cloud::CloudClient client = state.cloud_client();
  return run_privacy_guarded<CloudOutcome>(
      context.app, captured, context.budgets.cloud_batch,
      [client, request, token, validator](std::stop_token stop) {
        return client.transcribe_with_validator(request, token, validator, stop);
      },
      {.caller = context.stop});
}

// The usable token of the capture's sign-in session while that account is still signed in; else none.
std::optional<std::string> capture_token(const FinalisationContext& context) {
  // Owner key and session generation must both match: the same account signed in again, say at
  // generation 5 against a captured 4, gets no token here.
  const auto& store = *context.app.state->auth_store();
  if (store.local_owner_key() != context.owner.owner_key ||
      store.clerk_session_generation() != context.owner.session_generation) {
    return std::nullopt;
  }
  return store.get_access_token_for_generation(context.owner.session_generation);
}

// What a cloud reply becomes: the result, the no-speech end, or none after forcing the local engine.
std::optional<DictationTranscriptOutcome> cloud_reply(FinalisationContext& context,
                                                      const cloud::CloudTranscription& reply, bool retry) {
  const auto d = context.duration_ms();
  if (auto text = audit_and_normalize_transcript(context.run_id, kCloudLabel, reply.text, d)) {
    return context.result(std::move(*text), reply.language, kCloudLabel, reply.confidence);
  }
  // A clip of kShortClipMs or less without usable text gets a second try on the local engine. A
  // longer clip, or a short one with no local engine, ends here as no speech and never reaches the
  // local part.
  if (d <= kShortClipMs && context.local_engine_available) {
    context.force_local_if_available(retry ? "empty_cloud_batch_retry_short_clip" : "empty_cloud_batch_short_clip");
    if (retry) {
      log::info(kDictationTarget, "Cloud batch retry returned empty text for short clip (duration={}ms). Forcing local "
                "fallback.", d);
    } else {
      log::info(kDictationTarget, "Cloud batch transcription returned empty text for short clip (duration={}ms). "
                "Forcing local fallback.", d);
    }
    return std::nullopt;
  }
  return no_speech_failure();
}

// The cloud part: a result or an end, or none to go on to the local part.
std::optional<DictationTranscriptOutcome> try_cloud(FinalisationContext& context) {
  // Comes before the token is read, so a recording captured under older privacy settings is not
  // uploaded.
  if (ensure_privacy_generation_current(*context.app.state, context.captured_privacy_generation)) {
    return privacy_error();
  }
  auto token = capture_token(context);
  if (!token) {
    log::info(kDictationTarget, "Cloud transcription skipped: no auth token cached in runtime. Falling back to local "
              "transcription when available.");
    context.force_local_if_available("cloud_token_missing");
    return std::nullopt;
  }
  auto first = call_cloud(context, *token);
  if (first.end == GuardedEnd::PrivacyChanged) return privacy_error();
  if (first.end == GuardedEnd::Stopped) return stopped_failure();
  if (first.end == GuardedEnd::TimedOut) {
    log::warn(kDictationTarget, "Cloud transcription timed out after {}s. Trying local.",
              context.budgets.cloud_batch.count());
    context.force_local_if_available("cloud_transcribe_timeout");
    return std::nullopt;
  }
  // The value is read only once the other three ends are ruled out. The first dereference reaches
  // the call's outcome, the second the reply inside it.
  if (*first.value) return cloud_reply(context, **first.value, false);
  const auto& error = first.value->error();
  // Only an expired session earns a second upload. An error of another kind goes straight on to
  // the local part, where a privacy generation that has moved meanwhile still ends the run.
  if (error.kind() != cloud::CloudError::Kind::SessionExpired) {
    log::warn(kDictationTarget, "Cloud transcription failed: {}. Trying local.", log::untrusted(error.to_string()));
    context.force_local_if_available("cloud_transcribe_failed");
    return std::nullopt;
  }

  if (auto moved = ensure_privacy_generation_current(*context.app.state, context.captured_privacy_generation)) {
    return retryable_failure(*moved);
  }
  log::warn(kDictationTarget, "Cloud transcription session expired");
  const auto refreshed = context.app.state->auth_store()->wait_for_refreshed_access_token_for_generation(
      *token, context.owner.session_generation, kRefreshedTokenWait);
  // Getting back the token that was just refused counts the same as getting none, since a retry
  // would send the same credentials.
  if (!refreshed || *refreshed == *token) {
    context.force_local_if_available("cloud_session_expired");
    return std::nullopt;
  }
  log::info(kDictationTarget, "Retrying cloud transcription with refreshed runtime token");
  // The retry has a full cloud budget of its own: with a budget of 10 s, about 20.9 s (10 + 0.9 +
  // 10) can pass before the local part starts. There is no loop, so a second expiry is not
  // retried.
  auto retry = call_cloud(context, *refreshed);
  if (retry.end == GuardedEnd::PrivacyChanged) return privacy_error();
  if (retry.end == GuardedEnd::Stopped) return stopped_failure();
  if (retry.end == GuardedEnd::TimedOut) {
    log::warn(kDictationTarget, "Cloud transcription retry timed out after {}s. Trying local.",
              context.budgets.cloud_batch.count());
  } else if (*retry.value) {
    return cloud_reply(context, **retry.value, true);
  } else if (retry.value->error().kind() == cloud::CloudError::Kind::SessionExpired) {
    log::warn(kDictationTarget, "Cloud transcription session still expired after token refresh retry");
  } else {
    log::warn(kDictationTarget, "Cloud transcription retry with refreshed token failed: {}. Trying local.",
              log::untrusted(retry.value->error().to_string()));
  }
  // A retry that timed out, expired again or failed otherwise arrives here under one reason; only
  // the log lines above tell the cases apart.
  context.force_local_if_available("cloud_session_expired");
  return std::nullopt;
}

DictationTranscriptOutcome transcribe_locally(FinalisationContext& context) {
  if (!context.transcription) return retryable_failure("No transcription service available");
  // Checked afresh because the cloud part may have taken many seconds since its own check.
  if (auto moved = ensure_privacy_generation_current(*context.app.state, context.captured_privacy_generation)) {
    return retryable_failure(*moved);
  }
  const bool forced = context.force_local;
  const std::string reason = context.local_fallback_reason.value_or("unknown");
  // The work gets its own copies of the service handle and the path, because it may still be
  // running after this function has returned on a timeout.
  auto service = context.transcription;
  const std::filesystem::path path = context.recording.wav_path;
  // Past its budget the run goes on alone (the worker may still finish in the background); the caller's stop
  // and the application's end stop it wherever it is.
  auto waited = run_privacy_guarded<Result<stt::TranscriptionOutput>>(
      context.app, context.captured_privacy_generation, context.budgets.local,
      [service, path, forced](std::stop_token stop) {
        // A forced run stays on the local engine; an unforced one leaves the choice of engine to
        // the service.
        return forced ? service->transcribe_recording_local(path, stop) : service->transcribe_file(path, stop);
      },
      {.caller = context.stop, .budget_stops_work = false});
  if (waited.end == GuardedEnd::PrivacyChanged) return privacy_error();
  if (waited.end == GuardedEnd::Stopped) return stopped_failure();
  if (waited.end == GuardedEnd::TimedOut) {
    if (!forced) return retryable_failure("Transcription timed out. Please try again.");
    log::warn(kDictationTarget, "Forced local transcription timed out (reason={}); the serialized worker may still be "
              "finishing in the background.", reason);
    return retryable_failure("Transcription timed out. The audio was saved and can be retried.");
  }
  auto& output = *waited.value;
  // A stop and a lost model are sorted out before the general case, so that each keeps its own
  // outcome instead of the "Transcription failed" text.
  if (!output && stt::is_local_run_stopped(output.error())) return stopped_failure();
  if (!output && stt::is_local_model_lost(output.error())) return retryable_failure(std::string(stt::kLocalModelLost));
  if (!output) {
    if (forced) {
      log::warn(kDictationTarget, "Forced local transcription failed (reason={}): {}.", reason,
                log::untrusted(output.error().to_string()));
    }
    return TranscriptFailure(TranscriptFailureKind::Retryable, "Transcription failed: ", output.error());
  }
  // An unforced run may have gone through the cloud, so the label follows the output and not the
  // value of forced.
  const std::string_view label = stt::engine_display_name(output->from_cloud);
  auto text = audit_and_normalize_transcript(context.run_id, label, output->text, context.duration_ms());
  if (!text) return no_speech_failure();
  return context.result(std::move(*text), output->language, label, output->confidence);
}

}  // namespace

// A context that arrives with force_local set skips the upload altogether. Otherwise the cloud
// part may set it on the way, which is why the local part looks at the flag only when it starts.
DictationTranscriptOutcome finalise_batch(FinalisationContext& context) {
  if (context.force_local) {
    log::info(kDictationTarget, "Skipping cloud transcription and forcing local batch fallback (reason={}).",
              context.local_fallback_reason.value_or("unknown"));
  } else if (auto done = try_cloud(context)) {
    return std::move(*done);
  }
  return transcribe_locally(context);
}

}  // namespace orlix::dictation
