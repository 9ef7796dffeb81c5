/*
 * Reads tags, task counts and recording counts for a set of notes, each returned as a map keyed by
 * note id. Every lookup answers an empty id list without touching the database, and otherwise
 * builds an IN list with one placeholder per id. Rows whose id columns do not hold integers are
 * passed over instead of failing the lookup.
 */
#include "notes/note_lookups.h"

#include <algorithm>
#include <limits>

#include "orlix/db/bound_query.h"

namespace orlix::notes::types {
namespace {

std::vector<db::SqlValue> bound_ids(std::span<const std::int64_t> ids) {
  return std::vector<db::SqlValue>(ids.begin(), ids.end());
}

// Holds a connection for this one query only, so the two queries behind the tags may run on
// different connections and are not one snapshot.
Result<std::vector<db::Row>> query(db::ConnectionPool& pool, const std::string& sql,
                                   const std::vector<db::SqlValue>& params) {
  auto conn = pool.acquire();
  if (!conn) return conn.error();
  return db::query_rows(**conn, sql, params);
}

// SQLite columns can hold any storage class, so the class is checked before the value is read. A
// missing column, NULL or text gives nullopt.
std::optional<std::int64_t> integer_column(const db::Row& row, std::string_view name) {
  const auto* value = row.find(name);
  if (value == nullptr || value->storage_class() != db::StorageClass::Integer) return std::nullopt;
  return value->as_integer();
}

}  // namespace

NoteLookup<std::vector<std::string>> fetch_note_tags(db::ConnectionPool& db, std::span<const std::int64_t> note_ids) {
  std::map<std::int64_t, std::vector<std::string>> tags;
  if (note_ids.empty()) return tags;
  auto links = query(db, "SELECT note_id, tag_id FROM note_tags WHERE note_id IN (" +
                             db::sql_placeholders(note_ids.size()) + ")",
                     bound_ids(note_ids));
  if (!links) return links.error();
  if (links->empty()) return tags;

  std::vector<std::int64_t> tag_ids;
  for (const auto& link : *links) {
    if (auto id = integer_column(link, "tag_id")) tag_ids.push_back(*id);
  }
  // Several notes may share a tag, so each id is asked for once: links (1,7), (2,7), (1,3) give 7,
  // 7, 3, which becomes 3, 7 and two placeholders.
  std::sort(tag_ids.begin(), tag_ids.end());
  tag_ids.erase(std::unique(tag_ids.begin(), tag_ids.end()), tag_ids.end());
  auto rows = query(db, "SELECT id, name FROM tags WHERE id IN (" + db::sql_placeholders(tag_ids.size()) + ")",
                    bound_ids(tag_ids));
  if (!rows) return rows.error();
  std::map<std::int64_t, std::string> names;
  for (const auto& row : *rows) {
    const auto id = integer_column(row, "id");
    const auto* name = row.find("name");
    if (id && name != nullptr && name->storage_class() == db::StorageClass::Text) names[*id] = name->as_text();
  }
  // Walks the links again, not the tag rows, which keeps link order and repeats. With the links
  // above and names 3 = "b", 7 = "a", note 1 gets "a", "b" and note 2 gets "a".
  for (const auto& link : *links) {
    const auto note = integer_column(link, "note_id");
    const auto tag = integer_column(link, "tag_id");
    if (!note || !tag) continue;
    if (const auto name = names.find(*tag); name != names.end()) tags[*note].push_back(name->second);
  }
  return tags;
}

NoteLookup<std::int32_t> fetch_action_item_counts(db::ConnectionPool& db, std::span<const std::int64_t> note_ids,
                                                  std::int64_t user_id) {
  std::map<std::int64_t, std::int32_t> counts;
  if (note_ids.empty()) return counts;
  auto params = bound_ids(note_ids);
  // The user id goes last because its placeholder follows the IN list: notes 4 and 9 for user 1
  // bind as 4, 9, 1.
  params.emplace_back(user_id);
  auto rows = query(db,
                    "SELECT note_id, COUNT(id) AS count FROM tasks WHERE note_id IN (" +
                        db::sql_placeholders(note_ids.size()) +
                        ") AND user_id = ? AND deleted_at IS NULL GROUP BY note_id",
                    params);
  if (!rows) return rows.error();
  for (const auto& row : *rows) {
    const auto note = integer_column(row, "note_id");
    if (!note) continue;
    const auto count = integer_column(row, "count").value_or(0);
    // The minimum is taken in 64 bits before narrowing, so a huge count stops at the 32-bit
    // maximum and cannot turn negative.
    counts[*note] = static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
  }
  return counts;
}

NoteLookup<std::int64_t> fetch_note_recording_counts(db::ConnectionPool& db, std::span<const std::int64_t> note_ids) {
  std::map<std::int64_t, std::int64_t> counts;
  if (note_ids.empty()) return counts;
  auto rows = query(db, "SELECT note_id FROM note_recordings WHERE note_id IN (" +
                            db::sql_placeholders(note_ids.size()) + ")",
                    bound_ids(note_ids));
  if (!rows) return rows.error();
  for (const auto& row : *rows) {
    // The first row of a note creates its entry at 0 and raises it to 1; a note without rows gets
    // no entry, which callers can tell from a count.
    if (const auto note = integer_column(row, "note_id")) ++counts[*note];
  }
  return counts;
}

}  // namespace orlix::notes::types
