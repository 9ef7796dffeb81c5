// The structured extraction of a note as the language model answers it, and the records that the backend's
// extraction reply shares with it: tags, action items, the detected content type. Confidences are any number
// (outside 0..1 included) and texts are free text: nothing is range-checked on reading. Every enumeration is
// matched exactly; an unknown name fails the whole answer ("other" is only the name "other").
//   Result<ExtractionResult> r = ai::read_extraction_result(answer_text);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/ai/workout_data.h"
#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::ai {

enum class TagCategory { Topic, Project, Person, Location, Custom };

// A tag proposed for the note.
struct Tag {
  std::string name;
  float confidence = 0;
  TagCategory category = TagCategory::Topic;
};

// Shared with the action items of meeting summaries.
enum class ActionItemPriority { High, Medium, Low };

// A next step or commitment found in the note. `due_date` is kept as written, never parsed.
struct ActionItem {
  std::string text;
  std::optional<std::string> due_date;
  ActionItemPriority priority = ActionItemPriority::Medium;
  std::optional<std::string> assignee;
};

// The kind of note the extraction detected.
enum class NoteContentType { Meeting, Workout, Personal, Idea, Task, Journal, Other };

// A fact stated in the note, as subject, predicate and value.
struct FactItem {
  std::string subject;
  std::string predicate;
  std::string value;
  float confidence = 0;
};

enum class NoteSentiment { Positive, Neutral, Negative };

struct ExtractionResult {
  std::string title;
  std::string summary;
  NoteContentType content_type = NoteContentType::Other;
  std::optional<std::string> project_hint;
  std::vector<Tag> tags;
  std::vector<ActionItem> action_items;
  std::vector<std::string> people;
  NoteSentiment sentiment = NoteSentiment::Neutral;
  std::optional<WorkoutData> workout_data;  // null or absent: the note describes no workout
  std::vector<FactItem> facts;
};

// Reads the language model's extraction answer (one JSON text). Fails with the serialization error of the first
// reading failure; a failure in any nested record fails the whole answer.
Result<ExtractionResult> read_extraction_result(std::string_view text);

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Enum<ai::TagCategory> {
  static constexpr std::string_view names[] = {"topic", "project", "person", "location", "custom"};
};

template <>
struct Record<ai::Tag> {
  using T = ai::Tag;
  static constexpr std::string_view name = "Tag";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      required("confidence", &T::confidence),
      required("category", &T::category),
  };
};

template <>
struct Enum<ai::ActionItemPriority> {
  static constexpr std::string_view names[] = {"high", "medium", "low"};
};

template <>
struct Record<ai::ActionItem> {
  using T = ai::ActionItem;
  static constexpr std::string_view name = "ActionItem";
  static constexpr auto fields = std::tuple{
      required("text", &T::text),
      optional("due_date", &T::due_date),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
  };
};

template <>
struct Enum<ai::NoteContentType> {
  static constexpr std::string_view names[] = {"meeting", "workout", "personal", "idea",
                                               "task",    "journal", "other"};
};

template <>
struct Record<ai::FactItem> {
  using T = ai::FactItem;
  static constexpr std::string_view name = "FactItem";
  static constexpr auto fields = std::tuple{
      required("subject", &T::subject),
      required("predicate", &T::predicate),
      required("value", &T::value),
      required("confidence", &T::confidence),
  };
};

template <>
struct Enum<ai::NoteSentiment> {
  static constexpr std::string_view names[] = {"positive", "neutral", "negative"};
};

template <>
struct Record<ai::ExtractionResult> {
  using T = ai::ExtractionResult;
  static constexpr std::string_view name = "ExtractionResult";
  static constexpr auto fields = std::tuple{
      required("title", &T::title),
      required("summary", &T::summary),
      required("content_type", &T::content_type),
      // Defaulted rather than optional so that an array form may stop before it.
      defaulted("project_hint", &T::project_hint),
      required("tags", &T::tags),
      required("action_items", &T::action_items),
      required("people", &T::people),
      required("sentiment", &T::sentiment),
      optional("workout_data", &T::workout_data),
      defaulted("facts", &T::facts),
  };
};

}  // namespace orlix::json
