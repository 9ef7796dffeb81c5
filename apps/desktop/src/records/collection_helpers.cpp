/*
 * Turns row lists into replies, names or borrowed texts, and puts freshly inserted sets back in
 * insertion order. The reply and name conversions own their rows and move them onward, while
 * transcription_texts copies no text at all. A failed query passes through the name conversions as
 * the same failure.
 */
#include "records/collection_helpers.h"

namespace orlix::records {
namespace {

// `convert` of each row, in order.
template <class Row, class Convert>
auto convert_each(std::vector<Row> rows, Convert convert) {
  // The call on front() sits inside decltype and is never run, so an empty list is fine here.
  std::vector<decltype(convert(std::move(rows.front())))> out;
  out.reserve(rows.size());
  for (Row& row : rows) out.push_back(convert(std::move(row)));
  return out;
}

}  // namespace

Expected<std::vector<fitness::workout_set::Model>, std::string> take_inserted_workout_sets(
    const std::vector<std::int64_t>& ids, std::unordered_map<std::int64_t, fitness::workout_set::Model> rows) {
  std::vector<fitness::workout_set::Model> out;
  out.reserve(ids.size());
  for (std::int64_t id : ids) {
    auto found = rows.find(id);
    if (found == rows.end()) return std::string(kWorkoutSetNotFoundAfterInsert);
    out.push_back(std::move(found->second));
    // Removes the row whose contents were just moved out. A repeated id, such as 7 in {7, 7}, then
    // fails as not found and does not return an emptied row.
    rows.erase(found);
  }
  return out;
}

std::vector<ListResponse> list_models_to_responses(std::vector<db::list::Model> rows) {
  return convert_each(std::move(rows), list_response);
}

std::vector<ListItemResponse> list_item_models_to_responses(std::vector<db::list_item::Model> rows) {
  return convert_each(std::move(rows), lists::item_to_response);
}

std::vector<SetResponse> collect_set_responses(std::vector<fitness::workout_set::Model> rows) {
  return convert_each(std::move(rows), set_response);
}

namespace {

template <class Row>
Result<std::vector<std::string>> names_of(Result<std::vector<Row>> rows) {
  if (!rows) return std::move(rows).error();
  std::vector<std::string> names;
  names.reserve(rows->size());
  for (Row& row : *rows) names.push_back(std::move(row.name));
  return names;
}

}  // namespace

Result<std::vector<std::string>> list_rows_to_names(Result<std::vector<db::list::Model>> rows) {
  return names_of(std::move(rows));
}

Result<std::vector<std::string>> project_rows_to_names(Result<std::vector<db::project::Model>> rows) {
  return names_of(std::move(rows));
}

// The views point into the rows' own strings, so they are valid only while rows stays alive and
// unchanged.
std::vector<std::string_view> transcription_texts(const std::vector<db::transcription::Model>& rows) {
  std::vector<std::string_view> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.emplace_back(row.text);
  return out;
}

}  // namespace orlix::records
