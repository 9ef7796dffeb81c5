/*
 * Takes one question from its guards to a checked answer. ask_question captures the account,
 * rejects what can't be answered and hands an AskAccount to prepare_answer, which tries the
 * structured lookup, then the stored facts, then memory. A stage that yields an empty optional
 * passes control on, while an error ends the question at once. The owner key and session
 * generation read at the start are the ones compared before the work begins and again on the
 * finished answer.
 */
#include "ask/ask_pipeline.h"

#include <string>
#include <utility>

#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "ask/ask_account_guard.h"
#include "ask/ask_data.h"
#include "ask/fact_answer.h"
#include "ask/followup_question.h"
#include "ask/followup_rewrite.h"
#include "ask/match_text.h"
#include "ask/memory_answer.h"
#include "ask/memory_skill.h"
#include "ask/note_retrieval.h"
#include "ask/qa_log.h"
#include "ask/structured_skill_selection.h"
#include "ask/task_focus.h"
#include "ask/workout_answers.h"
#include "orlix/core/language.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/connection_pool.h"

namespace orlix::ask {
namespace {

// Drops the origin of the period for callees that need only its bounds and label.
std::optional<temporal::TemporalScope> plain_scope(const std::optional<ResolvedTemporalScope>& scope) {
  if (!scope) return std::nullopt;
  return scope->scope;
}

// The latest workout, a personal record or a period's workouts, when the question asks for one and the tables
// can say it; nothing lets Ask go on.
StructuredAnswer structured_answer(const AskData& data, std::string_view question, std::string_view rewritten,
                                   bool is_french, const std::optional<ResolvedTemporalScope>& scope,
                                   time::Timestamp now) {
  // One skill at most is chosen. If its lookup finds nothing, the other lookups here aren't tried
  // and Ask goes on to the facts.
  switch (select_structured_memory_skill(question, rewritten, now)) {
    case StructuredMemorySkill::LatestWorkout: {
      // A question that asks for the latest workout itself keeps only a period it names; one routed here by
      // its rewritten follow-up form takes the inherited period too.
      std::optional<temporal::TemporalScope> window = plain_scope(scope);
      if (question_asks_for_latest_workout(question) && scope && scope->origin != ScopeOrigin::Explicit) {
        window.reset();
      }
      return try_latest_workout_lookup(data, question, is_french, window);
    }
    case StructuredMemorySkill::PersonalRecord: {
      // The signals come from the question as typed, so an exercise or metric that only the
      // rewrite brought in doesn't set them.
      const FollowupSignals signals = structured_memory_followup_signals(question, now);
      return try_fitness_pr_lookup(data, question, rewritten, is_french,
                                   signals.names_exercise || signals.mentions_metric || signals.asks_when_or_count);
    }
    case StructuredMemorySkill::WorkoutHistory:
      // Without a period there is nothing to list, so the question falls through to the later
      // stages.
      if (scope) return try_workout_period_lookup(data, question, is_french, scope->scope);
      return std::optional<AskResponse>();
    case StructuredMemorySkill::None:
      break;
  }
  return std::optional<AskResponse>();
}

// Steps 5 to 9 for an account that passed the guards: the prepared answer, not yet checked again.
AskResult<AskResponse> prepare_answer(const AskServices& services, const AskAccount& account,
                                      std::string_view question, const std::vector<QATurn>& history,
                                      AskProfile profile, time::Timestamp now) {
  const bool is_french = language::question_is_french(question);
  // The length limit on the question doesn't cover text added from the history, so the rewritten
  // form gets its own cap. All later stages see the capped text.
  const std::string rewritten =
      truncate_chars(rewrite_followup_question(question, history, now), kMaxRewrittenQuestionChars);
  const std::optional<ResolvedTemporalScope> scope = resolve_temporal_scope(question, rewritten, now);
  if (scope) {
    log::info(kQaTarget, "Ask temporal window label={} start={} end={}", scope->scope.label,
              time::format_timestamp(scope->scope.start, time::UtcDesignator::Z),
              time::format_timestamp(scope->scope.end, time::UtcDesignator::Z));
  }

  {
    // This block bounds the life of the connection: it is released before note retrieval and the
    // memory answer, which get the database through the account and may run for long. The data
    // record only refers to the connection, so it must not outlive the block either.
    auto conn = account.db.acquire();
    if (!conn) return store_failure(conn.error());
    const AskData data{**conn, account.user_id, account.owner_key};
    auto structured = structured_answer(data, question, rewritten, is_french, scope, now);
    // Three outcomes are told apart here: a failed lookup, a finished answer, and an empty
    // optional that lets the fact lookup run.
    if (!structured) return structured.error();
    if (*structured) return std::move(**structured);
    // Facts are matched against the rewritten question alone, so a follow-up finds them by what it
    // refers to.
    auto fact = try_fact_lookup(data, rewritten);
    if (!fact) return fact.error();
    if (*fact) return std::move(**fact);
  }

  const MemorySkill skill = select_memory_skill(question, history, scope, now);
  const bool task_focused = should_focus_tasks_for_turn(question, rewritten, history, skill, scope, now);
  NoteRetrieval retrieval;
  // A turn focused on tasks skips retrieval, so no note ranking runs and the memory answer
  // receives an empty result.
  if (!task_focused) {
    const NoteRetrievalContext context{.db = account.db,
                                       .models = services.models,
                                       .owner_key = account.owner_key,
                                       .now = now};
    auto notes = retrieve_notes(context, skill, rewritten, plain_scope(scope));
    if (!notes) return notes.error();
    // Weak candidates are removed before the memory stage, which therefore never sees them.
    retrieval = drop_weak_note_candidates(std::move(*notes), skill);
  }

  const AskTurn turn{.question = question,
                     .rewritten_question = rewritten,
                     .history = history,
                     .scope = scope,
                     .skill = skill,
                     .task_focused = task_focused,
                     .is_french = is_french,
                     .profile = profile,
                     .now = now};
  return answer_from_memory(account, turn, retrieval);
}

}  // namespace

AskResult<AskResponse> ask_question(const AskServices& services, std::string_view question,
                                    const std::optional<std::vector<QATurn>>& history,
                                    std::optional<AskProfile> profile) {
  const app::AppState& state = services.state;
  // Has to come first, since the pool is dereferenced below when the account is put together.
  if (!state.db()) return store_failure(error::Error::database_message("database not initialized"));
  // Read before the access token, so that an account change between the two reads shows up in the
  // guard below instead of pairing one account's key with another's token.
  const app::CaptureOwnerContext owner = state.capture().current_capture_owner_context();
  const cloud::CloudClient cloud = state.cloud_client();
  const std::optional<std::string> token = state.auth_store()->get_access_token();
  const time::Timestamp now = state.clock().now();
  // A static empty list lets the reference below bind to either choice without copying the
  // history.
  static const std::vector<QATurn> kNoHistory;
  const std::vector<QATurn>& turns = history ? *history : kNoHistory;

  // Surrounding white space isn't counted, and the limit is in code points, so accented letters
  // don't use it up faster. This check precedes the sign-in check: a signed-out user with an
  // overlong question is told about the length.
  if (text::count_code_points(text::trim_white_space(question)) > kMaxAskQuestionChars) {
    return AskFailure(AskFailureKind::InvalidInput, std::string(kAskQuestionTooLongText));
  }
  if (!token) return AskFailure(AskFailureKind::SignedOut, std::string(kAskSignInText));
  if (auto changed = ensure_ask_account_unchanged(state, owner.owner_key, owner.session_generation)) {
    return std::move(*changed);
  }

  const AskAccount account{.state = state,
                           .db = *state.db(),
                           .user_id = state.user().id,
                           .owner_key = owner.owner_key,
                           .session_generation = owner.session_generation,
                           .cloud = cloud,
                           .access_token = *token,
                           .stop = services.stop};
  // The same time value is used for the whole question, so periods such as "today" can't shift
  // between stages at midnight.
  auto prepared = prepare_answer(services, account, question, turns, profile.value_or(AskProfile::Fast), now);
  if (!prepared) return prepared.error();
  // The account may have changed during the slow stages, so the answer is compared with the pair
  // captured at the start. Errors return above without this second check.
  return finish_ask_answer(std::move(*prepared), state, owner.owner_key, owner.session_generation);
}

}  // namespace orlix::ask
