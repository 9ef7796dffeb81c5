/*
 * Finds or creates tags by name and maintains the links between notes and tags. A name is first
 * brought to its stored form, and that form is used for the lookup, the insert and the read after
 * it, so they all agree on one spelling. Links live in note_tags and are handled by id alone;
 * listing a note's tags reads the link ids first and then the tags they point to. Database errors
 * are passed up as results.
 */
#include "orlix/db/repository/tags.h"

#include <string>

#include "orlix/core/text_limits.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/db/entities/note_tag.h"
#include "orlix/db/stored_date_time.h"
#include "repository/sql.h"

namespace orlix::db {
namespace {

constexpr std::string_view kFindByName = "SELECT tags.* FROM tags WHERE tags.name = ? LIMIT 1";

// The unique name makes a concurrent first insert of the same name a no-op instead of a failure; the tag is
// then read back whoever inserted it.
constexpr std::string_view kInsertUnlessNamed =
    "INSERT INTO tags (name, color, created_at) VALUES (?, ?, ?) ON CONFLICT (name) DO NOTHING";

constexpr std::string_view kLinkedTagIds = "SELECT note_tags.tag_id FROM note_tags WHERE note_tags.note_id = ?";

// An absent name is an empty optional and not an error, which lets get_or_create tell "insert it"
// from "the read failed".
Result<std::optional<tag::Model>> find_by_name(Connection& conn, std::string_view name) {
  auto row = detail::query_first(conn, kFindByName, {std::string(name)});
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<tag::Model>();
  auto tag = tag::kMapping.read(**row);
  if (!tag) return std::move(tag).error();
  return std::optional<tag::Model>(std::move(*tag));
}

}  // namespace

// The second trim is needed because the cut can expose a space: with a limit of 4, "  abc def"
// becomes "abc def", then "abc " and finally "abc". The result is a view, so the given name must
// outlive it.
std::string_view tags::stored_tag_name(std::string_view name) {
  return text::trim_white_space(text::utf8::first_chars(text::trim_white_space(name), kMaxTagChars));
}

Result<tag::Model> TagRepository::get_or_create(Connection& conn, std::string_view given_name,
                                                std::optional<std::string_view> color) const {
  const std::string_view name = tags::stored_tag_name(given_name);
  // Checked on the stored form, so a name of white space alone is refused before any statement
  // runs.
  if (auto why = text::limit_refusal("Name", name, tags::kMaxTagChars, text::Blank::Refused)) {
    return error::Error::validation(*why);
  }
  auto existing = find_by_name(conn, name);
  if (!existing) return std::move(existing).error();
  // An existing tag is returned as it is; the given color counts only for a tag that gets inserted
  // here.
  if (*existing) return std::move(**existing);
  auto inserted = detail::execute(conn, kInsertUnlessNamed,
                                  {std::string(name), std::string(color.value_or(kDefaultColor)),
                                   format_stored_date_time(clock_->now())});
  if (!inserted) return std::move(inserted).error();
  // Read back by name because the insert may have added nothing, in which case the row, with its
  // id and color, comes from another writer.
  auto created = find_by_name(conn, name);
  if (!created) return std::move(created).error();
  if (!*created) return error::Error::database(error::DbError::record_not_found("Failed to find inserted item"));
  return std::move(**created);
}

Status TagRepository::attach_to_note(Connection& conn, std::int64_t note_id, std::int64_t tag_id) const {
  ChangeSet changes = note_tag::kMapping.new_change_set();
  changes.set("note_id", note_id);
  changes.set("tag_id", tag_id);
  auto inserted = note_tag::kMapping.insert(conn, changes);
  if (!inserted) return std::move(inserted).error();
  return ok();
}

Result<std::vector<tag::Model>> TagRepository::list_for_note(Connection& conn, std::int64_t note_id) const {
  auto links = detail::query_all(conn, kLinkedTagIds, {note_id});
  if (!links) return std::move(links).error();
  std::vector<tag::Model> tags;
  // Without links the second query is skipped and the list is empty.
  if (links->empty()) return tags;

  std::string sql = "SELECT tags.* FROM tags WHERE tags.id IN (";
  std::vector<SqlValue> params;
  for (const Row& link : *links) {
    auto tag_id = read_field<std::int64_t>(link, {}, "tag_id");
    if (!tag_id) return std::move(tag_id).error();
    // Only placeholders go into the text, while the ids are bound: three links give "IN (?, ?,
    // ?)". The empty parameter list marks the first id, so the placeholder must be added before
    // the id is.
    sql += params.empty() ? "?" : ", ?";
    params.emplace_back(*tag_id);
  }
  sql += ")";
  // The statement has no ORDER BY, so callers cannot count on an order of the tags.
  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  tags.reserve(rows->size());
  for (const Row& row : *rows) {
    auto tag = tag::kMapping.read(row);
    if (!tag) return std::move(tag).error();
    tags.push_back(std::move(*tag));
  }
  return tags;
}

// Removing a link that does not exist succeeds, because the number of deleted rows is not looked
// at.
Status TagRepository::remove_from_note(Connection& conn, std::int64_t note_id, std::int64_t tag_id) const {
  auto removed = detail::execute(
      conn, "DELETE FROM note_tags WHERE note_tags.note_id = ? AND note_tags.tag_id = ?", {note_id, tag_id});
  if (!removed) return std::move(removed).error();
  return ok();
}

}  // namespace orlix::db
