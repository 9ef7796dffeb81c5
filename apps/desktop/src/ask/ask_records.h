// The records of one Ask answer as the front end receives them, and the answer profile it asks for.
//   AskResponse r{.answer = "…", .source = FactSource{.fact_id = 7}, .confidence = 0.9F};
//   json::to_text(r)  -> {"answer":"…","source":{"type":"fact","factId":7},"confidence":0.9}
// Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::ask {

// How much effort the backend spends on the answer; absent means Fast.
enum class AskProfile { Fast, Quality };

// Answered from one stored fact.
struct FactSource {
  std::int64_t fact_id = 0;
  friend bool operator==(const FactSource&, const FactSource&) = default;
};
// Answered from these notes.
struct NotesSource {
  std::vector<std::int64_t> note_ids;
  friend bool operator==(const NotesSource&, const NotesSource&) = default;
};
// A personal record of one exercise.
struct FitnessSource {
  std::int64_t exercise_id = 0;
  std::int64_t record_id = 0;
  friend bool operator==(const FitnessSource&, const FitnessSource&) = default;
};
// One workout session (the latest workout).
struct WorkoutSource {
  std::int64_t session_id = 0;
  friend bool operator==(const WorkoutSource&, const WorkoutSource&) = default;
};
// The workout sessions of a period.
struct WorkoutHistorySource {
  std::vector<std::int64_t> session_ids;
  friend bool operator==(const WorkoutHistorySource&, const WorkoutHistorySource&) = default;
};
// The notes and tasks a memory answer names; both may be empty.
struct MemorySource {
  std::vector<std::int64_t> note_ids;
  std::vector<std::int64_t> task_ids;
  friend bool operator==(const MemorySource&, const MemorySource&) = default;
};

// Written as one object whose "type" names the alternative ("fact", "notes", "fitness", "workout",
// "workout_history", "memory"), followed by that alternative's keys.
using AskSource =
    std::variant<FactSource, NotesSource, FitnessSource, WorkoutSource, WorkoutHistorySource, MemorySource>;

struct AskResponse {
  std::string answer;
  AskSource source;
  // 1 for structured and fixed answers, a fact's stored confidence, the cloud's 0.88 or 0.35, 0 for not found;
  // written as null when not finite.
  float confidence = 0.0F;
  friend bool operator==(const AskResponse&, const AskResponse&) = default;
};

// Appends the JSON object of `source`.
void write_ask_source(std::string& out, const AskSource& source);

}  // namespace orlix::ask

namespace orlix::json {

template <>
struct Enum<ask::AskProfile> {
  static constexpr std::string_view names[] = {"fast", "quality"};
};

template <>
struct Codec<ask::AskSource> {
  static void write(std::string& out, const ask::AskSource& v) { ask::write_ask_source(out, v); }
};

template <>
struct Record<ask::AskResponse> {
  using T = ask::AskResponse;
  static constexpr std::string_view name = "AskResponse";
  static constexpr auto fields = std::tuple{required("answer", &T::answer), required("source", &T::source),
                                            required("confidence", &T::confidence)};
};

}  // namespace orlix::json
