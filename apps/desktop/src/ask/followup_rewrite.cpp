/*
 * Puts the previous user question in front of a follow-up, and finds the period a turn is about.
 * Both functions depend on question_is_followup, so a question that stands alone comes back merely
 * trimmed and inherits no period. resolve_temporal_scope expects the text that
 * rewrite_followup_question returned for the same question.
 */
#include "ask/followup_rewrite.h"

#include "ask/followup_question.h"
#include "ask/match_text.h"
#include "ask/temporal/detect_temporal_scope.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::ask {
namespace {

constexpr std::string_view kJoiner = " \u2014 ";
// Counted in code points, as truncate_chars counts: two spaces and a dash, although the string
// takes 5 bytes.
constexpr std::size_t kJoinerChars = 3;

}  // namespace

std::string rewrite_followup_question(std::string_view question, std::span<const QATurn> history,
                                      time::Timestamp now) {
  const std::string_view trimmed = text::trim_white_space(question);
  if (history.empty() || !question_is_followup(trimmed, now)) return std::string(trimmed);
  const QATurn* previous = nullptr;
  for (auto turn = history.rbegin(); turn != history.rend(); ++turn) {
    if (turn->role == "user") {
      previous = &*turn;
      break;
    }
  }
  if (previous == nullptr) return std::string(trimmed);
  const std::string_view previous_text = text::trim_white_space(previous->text);
  if (previous_text.empty()) return std::string(trimmed);

  std::string current = truncate_chars(trimmed, kMaxRewrittenQuestionChars);
  const std::size_t current_chars = text::count_code_points(current);
  // Keeps the unsigned subtraction below from wrapping and leaves the previous text at least one
  // character; a 10-character question leaves it 2000 - 3 - 10 = 1987.
  if (current_chars >= kMaxRewrittenQuestionChars - kJoinerChars) return current;
  std::string rewritten =
      truncate_chars(previous_text, kMaxRewrittenQuestionChars - kJoinerChars - current_chars);
  rewritten += kJoiner;
  rewritten += current;
  return rewritten;
}

std::optional<ResolvedTemporalScope> resolve_temporal_scope(std::string_view question,
                                                            std::string_view rewritten_question,
                                                            time::Timestamp now) {
  if (auto scope = temporal::detect_temporal_scope(question, now)) {
    return ResolvedTemporalScope{*scope, ScopeOrigin::Explicit};
  }
  if (!question_is_followup(question, now)) return std::nullopt;
  if (auto scope = temporal::detect_temporal_scope(rewritten_question, now)) {
    return ResolvedTemporalScope{*scope, ScopeOrigin::Inherited};
  }
  return std::nullopt;
}

}  // namespace orlix::ask
