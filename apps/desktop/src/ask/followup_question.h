// Whether an Ask question continues the previous turn ("et hier ?", "why?", "the second one", "montre-moi une
// autre séance") instead of standing on its own, and which structured-memory signals its continuation carries
// (an exercise, a sport, a period, a metric, a when/how-many question).
//   question_is_followup("Et hier ?", now)            -> true
//   question_is_followup("Et la réunion avec Paul ?", now) -> false: no signal, so not a follow-up
//   question_is_detail_followup("quelles décisions ?") -> true
// Every list is written in the matching form of match_text.h. Pure functions of their arguments; `now` is the
// reference instant of the period test. Safe on any thread that does not change TZ meanwhile.
#pragma once

#include <string_view>

#include "orlix/core/timestamp.h"

namespace orlix::ask {

struct FollowupSignals {
  bool names_exercise = false;     // the continuation, without filler words, is a catalogue exercise
  bool names_sport = false;        // it names a sport
  bool has_time_window = false;    // the whole question names a period
  bool mentions_metric = false;    // 1rm, weight, reps, volume, distance, time, pace...
  bool asks_when_or_count = false; // when, how many, which day...
  bool any() const {
    return names_exercise || names_sport || has_time_window || mentions_metric || asks_when_or_count;
  }
  friend bool operator==(const FollowupSignals&, const FollowupSignals&) = default;
};

// A short request (1 to 8 words) about the details of what was said: decisions, actions, risks,
// recommendations, next steps, key points; every word from a fixed vocabulary.
bool question_is_detail_followup(std::string_view question);

// The signals of `continuation` (already in matching form) and, for the period, of the whole `question`.
FollowupSignals followup_signal_flags(std::string_view question, std::string_view continuation,
                                      time::Timestamp now);

// The signals of the question after a leading "et " or "and ".
FollowupSignals structured_memory_followup_signals(std::string_view question, time::Timestamp now);

// True when the question continues the previous turn: a request for another workout; a continuation after
// "et "/"and " that carries a signal, a detail request, a bare "then"/"next", a question word, a period or
// "the first"/"the last"; an opening pronoun or reference; or a bare question about the cited memories.
bool question_is_followup(std::string_view question, time::Timestamp now);

}  // namespace orlix::ask
