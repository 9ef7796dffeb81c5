/*
 * Gives one of two readings of the same cleaned text. The local parser runs first, so its sets are
 * in hand before the network is tried and can answer for a failed or empty extraction. The backend
 * is asked only when no stop is pending and a token is available. Its sets then replace the local
 * ones as a whole; the two lists are never merged.
 */
#include "workouts/workout_voice_parse.h"

#include <optional>
#include <string>

#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_extract_result.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "workouts/fitness_log_target.h"

namespace orlix::workouts {
namespace {

// Tags the log lines of the cloud road; it is not part of the request.
constexpr std::string_view kSource = "cloud_extract";

std::vector<ParsedSetResponse> parser_sets(std::string_view text, std::stop_token stop) {
  std::vector<ParsedSetResponse> sets;
  for (auto& item : parse_workout_text(text, std::move(stop))) {
    // An absent count stays absent instead of becoming 0, which would read as a measured zero.
    sets.push_back(ParsedSetResponse{
        .exercise = std::move(item.exercise_name),
        .reps = item.reps ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*item.reps)) : std::nullopt,
        .weight = item.weight,
        .duration_seconds = item.duration_seconds
                                ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*item.duration_seconds))
                                : std::nullopt,
        .distance_meters = item.distance_meters,
        .is_warmup = item.is_warmup,
        .confidence = item.confidence,
    });
  }
  return sets;
}

// The caller's access token when the words may go to the backend: signed in, and neither `offline_only` nor
// `confirm_api_calls` set.
std::optional<std::string> cloud_token(const app::AppState& state) {
  // Privacy is tested before the token is fetched, so a setting that keeps the words in wins even
  // for a signed-in caller.
  const auto privacy = state.agent().config_copy().privacy;
  if (!privacy.allows_cloud_calls()) return std::nullopt;
  return state.auth_store()->get_access_token();
}

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  // The decoder moves `pos` past one character, so "é" adds 1 to the count though it takes two
  // bytes.
  for (std::size_t pos = 0; pos < text.size(); ++count) (void)text::utf8::next(text, pos);
  return count;
}

}  // namespace

std::vector<ParsedSetResponse> parse_workout_voice_sets(const app::AppState& state, std::string_view transcript,
                                                        std::stop_token stop) {
  std::string text = normalize_workout_voice_transcript(transcript);
  if (text.empty()) return {};
  const std::string_view trimmed = text::trim_white_space(transcript);
  // Compared with the trimmed input, so blanks around the words are not reported as a change;
  // collapsed inner blanks are.
  if (text != trimmed) {
    log::debug(kFitnessTarget,
               "Normalized workout voice transcript by removing control tokens (before='{}', after='{}')",
               log::untrusted(trimmed), log::untrusted(text));
  }
  // `read` is a prefix of `text`, so its byte size is the place to cut. The characters are counted
  // for the log before the resize, and both readers below get the same shortened text.
  if (const std::string_view read = workout_text_read(text); read.size() < text.size()) {
    log::warn(kFitnessTarget, "Workout voice transcript cut to its first characters (input_chars={}, kept_chars={})",
              characters(text), kWorkoutVoiceMaxChars);
    text.resize(read.size());
  }
  // The stop token is passed as a copy because the check below and the request still need it.
  std::vector<ParsedSetResponse> local = parser_sets(text, stop);
  if (stop.stop_requested()) return local;

  const auto token = cloud_token(state);
  if (!token) return local;
  const cloud::CloudExtractRequest request{
      .text = text,
      .mode = "workout_voice",
      .reference_date = time::format_date(time::local_today(state.clock())),
  };
  auto reply = state.cloud_client().extract_with_mode_at_date_validated(
      *token, request, [] { return std::optional<cloud::CloudError>(); }, stop);
  if (!reply) {
    log::warn(kFitnessTarget, "Cloud workout extraction failed; using parser fallback (source={}, error={}, parser_sets={})",
              kSource, log::untrusted(reply.error().to_string()), local.size());
    return local;
  }
  // An extraction classed as another kind of note falls through to the parser's sets, and so does
  // a workout that yields no named movement.
  if (reply->content_type == ai::NoteContentType::Workout && reply->workout_data) {
    auto cloud_sets = parsed_sets_from_workout_data(*reply->workout_data);
    if (!cloud_sets.empty()) {
      log::info(kFitnessTarget,
                "Parsed workout voice with cloud extraction (source={}, input_chars={}, parsed_sets={}, parser_sets={})",
                kSource, characters(text), cloud_sets.size(), local.size());
      return cloud_sets;
    }
  }
  log::debug(kFitnessTarget,
             "Cloud extraction returned no workout sets; using parser fallback (source={}, content_type={}, "
             "parser_sets={})",
             kSource, json::enum_name(reply->content_type), local.size());
  return local;
}

}  // namespace orlix::workouts
