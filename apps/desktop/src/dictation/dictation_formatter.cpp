/*
 * Takes one transcript through a fixed series of decisions and returns either rewritten text, the
 * raw transcript or the privacy error. plan_format() first turns the request and the stored
 * cleanup settings into a FormatPlan, which both providers then read without changing it.
 * DictationFormatter fixes the account and privacy generation for the run, then uses the local
 * processor if there is one, or else the backend when it holds a token. A backend failure falls
 * back to the raw transcript, while a moved privacy generation ends the run with the error. That
 * generation is checked again around each slow step, because it can move while a provider works.
 */
#include "dictation/dictation_formatter.h"

#include <algorithm>
#include <vector>

#include "app/bounded_wait.h"
#include "app/privacy_settings.h"
#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_format_result.h"
#include "dictation/cleanup_config.h"
#include "dictation/context_field.h"
#include "dictation/dictation_context_block.h"
#include "dictation/dictation_hints.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_presets.h"
#include "dictation/target_channel.h"
#include "dictation/text_length.h"
#include "enrichment/extraction_cascade.h"
#include "orlix/ai/processor.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/json/record.h"
#include "orlix/json/writer.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;
using Outcome = Expected<DictationFormatOutcome, std::string>;

// How long a refreshed token may take after the backend said the session expired.
constexpr milliseconds kFormatTokenRefreshWait{900};

// What one run decided before any provider is asked.
struct FormatPlan {
  // Either "sms" or "email" when set. A forced mode bypasses the presets, so `preset` then keeps
  // its automatic default.
  std::optional<std::string> forced_mode;
  std::string preset{kAutoPreset};
  std::vector<std::string> rules;
  std::optional<std::string> custom_rules;
  // Derived from `rules` rather than read from the settings, so it is filled in after the rules
  // are settled.
  std::optional<std::string> tone;
  // Used twice: handed to the local processor as its context, and sent to the backend as the
  // context's selection.
  std::optional<std::string> context_block;
  cloud::CloudFormatContext cloud_context;
  std::optional<std::string> backend_mode;
  // Characters as char_count() counts them; both the timeout and the logged rates are worked out
  // from this one number.
  std::size_t input_chars = 0;
  std::chrono::seconds backend_timeout{0};
};

// Expects a mode that normalize_requested_dictation_mode() has already reduced to "email" or
// "sms", which is why the last return needs no test.
std::optional<std::string> forced_target_hint(const std::optional<std::string>& forced_mode) {
  if (!forced_mode) return std::nullopt;
  if (*forced_mode == "email") return std::string(kEmailDraftHint);
  return std::string(kChatMessageHint);  // "sms"
}

// A missing value stays missing; a present one can still come back as none when the cleaning
// leaves nothing of it.
std::optional<std::string> sanitized(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return sanitize_context_field(*value, kContextFieldMaxChars);
}

// "name (identifier)" when both remain after sanitising, the one that remains, or none.
std::optional<std::string> application_value(const std::optional<std::string>& name,
                                             const std::optional<std::string>& bundle) {
  // A name "Mail" with the identifier "com.example.mail" gives "Mail (com.example.mail)".
  if (name && bundle) return *name + " (" + *bundle + ")";
  if (name) return name;
  return bundle;
}

// Settles the decisions in dependency order: the mode picks the rules, the rules pick the tone,
// and the context with the forced hint gives the block and the cloud fields. The timeout comes
// last because it needs both the character count and the application value.
FormatPlan plan_format(const DictationFormatRequest& request, const DictationCleanupConfig& config) {
  FormatPlan plan;
  plan.forced_mode = normalize_requested_dictation_mode(request.requested_mode);
  const auto forced_hint = forced_target_hint(plan.forced_mode);
  const std::string default_preset = normalize_preset(config.default_preset);
  // With a forced mode the user's global rules and custom instructions apply as they are, with no
  // preset instruction mixed in. Without one, the context and the per-application presets choose
  // the preset, which then decides the rules and adds its own instruction to the custom ones.
  if (plan.forced_mode) {
    plan.rules = config.global_rules;
    plan.custom_rules = config.custom_rules;
  } else {
    plan.preset = resolve_preset_for_context(request.cursor_context, config.app_presets, default_preset);
    plan.rules = resolve_preset_rules(plan.preset, config.global_rules);
    plan.custom_rules = merge_custom_rules(preset_instruction(plan.preset), config.custom_rules);
  }
  // Looks at the final rule list, so the tone is set whether the rule came from the global
  // settings or from the preset.
  if (std::find(plan.rules.begin(), plan.rules.end(), kProfessionalToneRule) != plan.rules.end()) {
    plan.tone = "professional";
  }

  const auto& context = request.cursor_context;
  plan.context_block = build_dictation_context_block(context, forced_hint);
  if (context) {
    const auto name = sanitized(context->app_name);
    const auto bundle = sanitized(context->bundle_id);
    // Present as soon as either the name or the identifier survives. Its presence later buys the
    // backend two more seconds and adds the "app_context" tag to a cloud result.
    plan.cloud_context.app = application_value(name, bundle);
    plan.cloud_context.bundle_id = bundle;
    plan.cloud_context.window_title = sanitized(context->window_title);
    plan.cloud_context.web_url = sanitized(context->active_url);
  }
  // A forced target stands alone. With "sms" forced, "buy milk" keeps the chat hint only; without
  // a forced mode, the channel of the context and the intent read from the transcript are merged.
  if (forced_hint) {
    plan.cloud_context.target_hint = forced_hint;
  } else {
    const auto channel = context ? target_channel_hint(*context) : std::nullopt;
    plan.cloud_context.target_hint = merge_context_target_hint(channel, transcript_intent_hint(request.transcript));
  }
  plan.cloud_context.selection = plan.context_block;
  // The forced mode takes precedence inside the call, so the preset override matters only for an
  // unforced run.
  plan.backend_mode =
      resolve_cloud_dictation_mode(plan.forced_mode, resolve_preset_mode_override(plan.preset), context);

  plan.input_chars = char_count(request.transcript);
  // With 700 characters and an application value this gives 8 + 700 / 350 = 10 seconds.
  plan.backend_timeout = dictation_backend_timeout(plan.input_chars, plan.cloud_context.app.has_value());
  return plan;
}

// The tags of `rules_applied`: the mode, the provider, the context, then the cleanup that was asked for.
std::string rule_tags(const FormatPlan& plan, std::string_view provider_tag, bool used_context) {
  // A cloud result with an application value, the preset "notes", no rules and one custom
  // instruction gives dictation_mode, cloud_format, app_context, cleanup_rules, preset:notes,
  // custom_rules. With neither rules nor custom instructions the list stops before cleanup_rules,
  // and the preset goes unnamed too.
  std::vector<std::string> tags{"dictation_mode", std::string(provider_tag)};
  if (used_context) tags.emplace_back("app_context");
  if (!plan.rules.empty() || plan.custom_rules) {
    tags.emplace_back("cleanup_rules");
    if (plan.preset != kAutoPreset) tags.push_back("preset:" + plan.preset);
    tags.insert(tags.end(), plan.rules.begin(), plan.rules.end());
    if (plan.custom_rules) tags.emplace_back("custom_rules");
  }
  return json::string_list_to_json(tags);
}

double per_second(std::size_t chars, milliseconds elapsed) {
  // A call that ends within the same millisecond has an elapsed count of 0, and the rate is then
  // reported as 0 instead of dividing by it. Otherwise 700 characters in 350 ms give 2000 per
  // second.
  if (elapsed.count() <= 0) return 0.0;
  return static_cast<double>(chars) * 1000.0 / static_cast<double>(elapsed.count());
}

// How one backend attempt ended.
struct BackendAttempt {
  enum class Ending { Reply, Timeout, SessionExpired, Failed, PrivacyChanged };
  // Decides what may be read: `reply` is filled only for Ending::Reply, so test this before
  // dereferencing it.
  Ending ending;
  std::optional<cloud::CloudFormatResult> reply;
  std::optional<cloud::CloudError> error;
  milliseconds elapsed{0};
};

// Carries the state of a single run. It borrows the application handle and the request, so both
// must outlive it, and run() fills scope_, token_ and plan_ in the order the later steps need
// them.
class DictationFormatter {
 public:
  DictationFormatter(const app::AppHandle& app, const DictationFormatRequest& request, std::stop_token stop)
      : app_(app), state_(*app.state), request_(request), stop_(std::move(stop)) {}

  Outcome run() {
    // Must come first: privacy_moved() and both providers read the scope set here, and the token
    // decides whether the cloud is tried at all.
    capture_scope();
    if (privacy_moved()) return privacy_failure();
    plan_ = plan_format(request_, load_dictation_cleanup_config(*state_.db()));
    // Stands before both providers, so a blocked run returns the raw transcript without asking the
    // local processor either.
    if (app::outbound_calls_blocked(state_)) return raw_result();
    // A local processor settles the run. Its outcome is returned as it is, and the cloud is not
    // tried after it.
    if (auto processor = *state_.ai_processor()->read()) return format_locally(*processor);
    if (token_) {
      // An empty optional means the cloud gave no usable text; a filled one may hold the formatted
      // text or the privacy error, and both end the run.
      if (auto formatted = format_in_cloud()) return std::move(*formatted);
    }
    return raw_result();
  }

 private:
  // The privacy generation and account to hold the run to, and the backend token of that account when it is
  // still the signed-in one.
  void capture_scope() {
    // Loaded before the account and the token are looked up, so a change during those lookups
    // already differs from the starting value kept in the scope.
    const auto& auth = state_.auth_store();
    const auto& capture = state_.capture();
    const std::uint64_t privacy_now = capture.privacy_generation()->load(std::memory_order_acquire);
    // The caller's account, when given, is the one the dictation began under; the fallback is
    // whoever is signed in now.
    const auto account = request_.expected_account.value_or(
        app::CaptureOwnerContext{auth->local_owner_key(), auth->clerk_session_generation()});
    // Filled in before the account comparison below, because a run without a token still needs the
    // lock and the privacy check.
    scope_ = enrichment::ProcessingScope{.owner_key = account.owner_key,
                                       .session_generation = account.session_generation,
                                       .session = auth,
                                       .privacy_generation = capture.privacy_generation(),
                                       .privacy_generation_at_start =
                                           request_.expected_privacy_generation.value_or(privacy_now),
                                       .privacy_lock = capture.privacy_lock()};
    // The signed-in account is no longer the one of this dictation. Leaving token_ empty keeps the
    // text from being sent under another account, while local formatting stays possible.
    if (auth->local_owner_key() != account.owner_key || auth->clerk_session_generation() != account.session_generation) {
      return;
    }
    // Asks by session generation, which ties the token to the account compared above. An empty
    // token counts as none.
    auto token = auth->get_access_token_for_generation(account.session_generation);
    if (token && !token->empty()) token_ = std::move(*token);
  }

  bool privacy_moved() const { return scope_.privacy_check().has_value(); }
  static Outcome privacy_failure() { return std::string(app::kPrivacyChangedWhileProcessing); }

  Outcome raw_result() const {
    // Even the unchanged transcript is withheld once the generation has moved, so each fallback
    // path ends with this check.
    if (privacy_moved()) return privacy_failure();
    return raw_dictation_format(request_.transcript);
  }

  milliseconds elapsed_since(time::SteadyClock::time_point start) const {
    return std::chrono::duration_cast<milliseconds>(state_.steady_clock().now() - start);
  }

  Outcome format_locally(const ai::AiProcessor& processor) {
    // Taken before the check, so that the generation is read with the lock already held. Checked
    // first, it could move while this thread waits for the lock.
    auto guard = scope_.privacy_lock->read();
    if (privacy_moved()) return privacy_failure();
    const auto start = state_.steady_clock().now();
    auto result = processor.format_for_keyboard_with_context_and_cleanup(
        request_.transcript, plan_.context_block, plan_.forced_mode, plan_.tone, plan_.custom_rules, plan_.rules);
    // The model may run for a while; text finished after a change is dropped instead of being
    // returned.
    if (privacy_moved()) return privacy_failure();
    const auto elapsed = elapsed_since(start);
    // Counted here because the text is moved into the outcome below.
    const std::size_t output_chars = char_count(result.formatted_text);
    log::info(kDictationTarget,
              "Dictation formatter(local): single-pass format call in {}ms (run_id={}, model={}, content_type={}, "
              "confidence={:.2f}, cleanup_rules={}, custom_rules={}, input_chars={}, output_chars={}, "
              "input_chars_per_s={:.1f}, output_chars_per_s={:.1f})",
              elapsed.count(), request_.run_id, processor.model_name(), json::enum_name(result.content_type),
              result.confidence, plan_.rules.size(), plan_.custom_rules.has_value(), plan_.input_chars, output_chars,
              per_second(plan_.input_chars, elapsed), per_second(output_chars, elapsed));
    // The context tag follows the context block here, since that is what the local processor was
    // given; the cloud outcome goes by the application value instead.
    return DictationFormatOutcome{
        .formatted_text = std::move(result.formatted_text),
        .content_type = std::string(json::enum_name(result.content_type)),
        .recipient = std::move(result.metadata.recipient),
        .subject = std::move(result.metadata.subject),
        .language = std::move(result.metadata.language),
        .model = processor.model_name(),
        .rules_applied = rule_tags(plan_, "local_ai_format", plan_.context_block.has_value()),
        .confidence = result.confidence};
  }

  // None: go on with the raw result.
  std::optional<Outcome> format_in_cloud() {
    // Only an expired session earns a second attempt. A timeout or another failure goes straight
    // to backend_outcome(), which turns it into the raw result.
    auto first = attempt_backend(*token_, "primary");
    if (first.ending != BackendAttempt::Ending::SessionExpired) return backend_outcome(std::move(first));
    if (privacy_moved()) return privacy_failure();
    log::warn(kDictationTarget, "Cloud format session expired");
    // Passes the rejected token along with the generation of the run, so the wait is for a
    // replacement within the same session.
    auto fresh = state_.auth_store()->wait_for_refreshed_access_token_for_generation(
        *token_, scope_.session_generation, kFormatTokenRefreshWait);
    // Sending the same token again would only repeat the refusal, so an unchanged, empty or
    // missing one ends the cloud route.
    if (!fresh || fresh->empty() || *fresh == *token_) return std::nullopt;
    log::info(kDictationTarget, "Retrying cloud format with refreshed runtime token");
    // The retry gets the full backend timeout afresh. With a 10 second plan the two attempts and
    // the 900 ms wait can add up to 20.9 seconds, apart from waits for the lock.
    auto retry = attempt_backend(*fresh, "retry");
    if (retry.ending == BackendAttempt::Ending::SessionExpired) {
      log::warn(kDictationTarget, "Cloud format session still expired after token refresh retry");
      return std::nullopt;
    }
    return backend_outcome(std::move(retry));
  }

  // One call of the backend under the privacy lock and the timeout; its log lines say `which` attempt it was.
  BackendAttempt attempt_backend(const std::string& token, std::string_view which) {
    using Ending = BackendAttempt::Ending;
    // Started before the lock is taken, so the elapsed time of an attempt includes waiting for the
    // lock; the local path starts its clock after it.
    const auto start = state_.steady_clock().now();
    // Two layers: an empty optional means no answer came, while a filled one holds either the
    // reply or the backend's error.
    std::optional<Expected<cloud::CloudFormatResult, cloud::CloudError>> reply;
    {
      // The inner block ends the lock with the call, so it is not held during the logging or the
      // later wait for a fresh token.
      auto guard = scope_.privacy_lock->read();
      if (privacy_moved()) return {.ending = Ending::PrivacyChanged};
      reply = call_backend(token);
    }
    BackendAttempt attempt{.ending = Ending::Reply, .elapsed = elapsed_since(start)};
    // A stop requested by the caller arrives here as well and shares the Timeout ending.
    if (!reply) {
      log::warn(kDictationTarget, "Dictation formatter(cloud): {} format timeout after {}ms (run_id={})", which,
                attempt.elapsed.count(), request_.run_id);
      attempt.ending = Ending::Timeout;
    } else if (*reply) {
      // Logged before the move on the next line, because the log counts the characters of the
      // formatted text.
      log_backend_reply(which, **reply, attempt.elapsed);
      attempt.reply = std::move(**reply);
    } else if (reply->error().kind() == cloud::CloudError::Kind::SessionExpired) {
      // Not logged at this point; format_in_cloud() words its message by whether this was the
      // first attempt or the retry.
      attempt.ending = Ending::SessionExpired;
    } else {
      log::warn(kDictationTarget, "Dictation formatter(cloud): {} format call failed after {}ms (run_id={}): {}",
                which, attempt.elapsed.count(), request_.run_id, log::untrusted(reply->error().to_string()));
      attempt.ending = Ending::Failed;
    }
    return attempt;
  }

  // The reply, or none when the timeout or the caller's stop came first (the request is then abandoned).
  std::optional<Expected<cloud::CloudFormatResult, cloud::CloudError>> call_backend(const std::string& token) const {
    // The callable owns its body and token, so it does not lean on this formatter's members or on
    // the borrowed transcript. Its own `stop` parameter, not stop_, is what reaches the client.
    return app::run_within_or_stop<Expected<cloud::CloudFormatResult, cloud::CloudError>>(
        app_.runtime, state_.steady_clock(), plan_.backend_timeout, stop_,
        [cloud = state_.cloud_client(), body = format_request(), token, validator = scope_.validator()](
            std::stop_token stop) { return cloud.format_with_validator(body, token, validator, stop); });
  }

  void log_backend_reply(std::string_view which, const cloud::CloudFormatResult& reply, milliseconds elapsed) const {
    const std::size_t output_chars = char_count(reply.formatted);
    log::info(kDictationTarget,
              "Dictation formatter(cloud): {} format call in {}ms (run_id={}, mode={}, confidence={:.2f}, "
              "input_chars={}, output_chars={}, input_chars_per_s={:.1f}, output_chars_per_s={:.1f})",
              which, elapsed.count(), request_.run_id, log::untrusted(reply.detected_mode), reply.confidence,
              plan_.input_chars, output_chars, per_second(plan_.input_chars, elapsed),
              per_second(output_chars, elapsed));
  }

  std::optional<Outcome> backend_outcome(BackendAttempt attempt) const {
    if (attempt.ending == BackendAttempt::Ending::PrivacyChanged) return privacy_failure();
    if (attempt.ending != BackendAttempt::Ending::Reply) return std::nullopt;
    // The lock was released when the call ended, so the generation is checked once more before the
    // reply is accepted.
    if (privacy_moved()) return privacy_failure();
    auto& reply = *attempt.reply;
    // The detected mode is lower-cased, so "Email" becomes the content type "email".
    return DictationFormatOutcome{.formatted_text = std::move(reply.formatted),
                                  .content_type = text::to_ascii_lowercase(reply.detected_mode),
                                  .recipient = std::move(reply.metadata.recipient),
                                  .subject = std::move(reply.metadata.subject),
                                  .language = std::move(reply.metadata.language),
                                  .model = "cloud-proxy",
                                  .rules_applied = rule_tags(plan_, "cloud_format", plan_.cloud_context.app.has_value()),
                                  .confidence = reply.confidence};
  }

  // Builds an owned copy of the transcript and leaves the rules out altogether when there are
  // none, instead of sending an empty list.
  cloud::CloudFormatRequest format_request() const {
    return {.text = std::string(request_.transcript),
            .context = plan_.cloud_context,
            .mode = plan_.backend_mode,
            .rules = plan_.rules.empty() ? std::nullopt : std::optional(plan_.rules),
            .tone = plan_.tone,
            .custom = plan_.custom_rules};
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  const DictationFormatRequest& request_;
  std::stop_token stop_;
  enrichment::ProcessingScope scope_;
  // Empty when the account changed or no token was to be had; run() then skips the cloud.
  std::optional<std::string> token_;
  FormatPlan plan_;
};

}  // namespace

std::chrono::seconds dictation_backend_timeout(std::size_t input_chars, bool has_app_value) {
  const std::size_t base = has_app_value ? 8 : 6;
  // The division drops the remainder: 349 characters add nothing and 350 add one second. The cap
  // of 30 is reached at 7700 characters with an application value and at 8400 without.
  return std::chrono::seconds(std::min<std::size_t>(base + input_chars / 350, 30));
}

Outcome format_dictation_text(const app::AppHandle& app, const DictationFormatRequest& request,
                              std::stop_token stop) {
  // The formatter lives only for this expression, which keeps its references to `app` and
  // `request` valid throughout.
  return DictationFormatter(app, request, std::move(stop)).run();
}

}  // namespace orlix::dictation
