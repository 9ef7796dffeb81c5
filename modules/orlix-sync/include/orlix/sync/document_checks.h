// Small checks and conversions used when local rows become sync documents and received documents are decoded:
// id sets of row lists, the text checks of ids inside documents, and the parsing of stored sync state values.
//   auto dirty = sync::collect_id_set(notes);              // any rows with an `id`
//   if (sync::has_invalid_uuid_reference(refs)) return invalid_document();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/core/uuid.h"

namespace orlix::sync {

using IdSet = std::unordered_set<std::int64_t>;

// The ids of `rows` (note, task, project, workout or exercise rows), for membership tests.
template <class Row>
IdSet collect_id_set(const std::vector<Row>& rows) {
  IdSet ids;
  ids.reserve(rows.size());
  for (const Row& row : rows) ids.insert(row.id);
  return ids;
}

// The ids of `rows` in list order; the rows are consumed.
template <class Row>
std::vector<std::int64_t> collect_ids(std::vector<Row>&& rows) {
  std::vector<std::int64_t> ids;
  ids.reserve(rows.size());
  for (const Row& row : rows) ids.push_back(row.id);
  rows.clear();
  return ids;
}

// Whether some text of `a` is missing from `b`.
bool has_string_outside_set(const std::unordered_set<std::string>& a, const std::unordered_set<std::string>& b);

// Whether `text` holds a character other than ASCII letters and digits, '-', '.', ':' and '_' (the characters
// of a catalogue exercise id). An empty text holds none.
bool catalog_id_has_invalid_char(std::string_view text);

// The UUID text forms of the core, shared with the sync checks.
using uuid::format_uuid;
using uuid::is_uuid_text;
using uuid::parse_uuid_bytes;
using uuid::UuidBytes;
// Whether some present id of `ids` is not a UUID; absent ids are not checked.
bool has_invalid_uuid_reference(const std::vector<std::optional<std::string>>& ids);

// A stored sync state value as a number: optional '+' (and for the signed form '-') then ASCII digits only,
// within the type's range; anything else, an absent text included, gives none.
std::optional<std::uint32_t> parse_state_u32(const std::optional<std::string>& text);
std::optional<std::int64_t> parse_state_i64(const std::optional<std::string>& text);

// The next local revision after `current`, or the database error "Local sync revision exhausted" when the
// 64-bit revision cannot grow further.
Result<std::int64_t> next_local_revision(std::int64_t current);

}  // namespace orlix::sync
