#include "records/task_parsers.h"

#include <string>

#include "orlix/core/lowercase.h"

namespace orlix::tasks {
namespace {

// The value whose stored text equals the lower-cased text.
template <class E>
std::optional<E> parse_stored_text(std::string_view text) {
  return enum_texts(E{}).find(text::to_lowercase(text));
}

}  // namespace

std::optional<TaskStatus> parse_status(std::string_view text) { return parse_stored_text<TaskStatus>(text); }
std::optional<TaskPriority> parse_priority(std::string_view text) { return parse_stored_text<TaskPriority>(text); }
std::optional<TaskActionType> parse_action_type(std::string_view text) {
  return parse_stored_text<TaskActionType>(text);
}
std::optional<TaskReviewStatus> parse_review_status(std::string_view text) {
  return parse_stored_text<TaskReviewStatus>(text);
}

}  // namespace orlix::tasks
