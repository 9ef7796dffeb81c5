// The tag vocabulary (`tags`) and the links between notes and tags (`note_tags`). Tags are global to the
// installation: neither table has an owner key and nothing here filters by owner.
//   TagRepository tags;
//   auto tag = tags.get_or_create(conn, "work", std::nullopt);   // colour "#6366f1" when new
//   tags.attach_to_note(conn, note_id, tag->id);
// Holds no state but its clock. Failures are the database variant of error::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/tag.h"

namespace orlix::db {

namespace tags {
// The longest tag name every device takes, in characters.
inline constexpr std::size_t kMaxTagChars = 80;

// `name` as every device stores it: trimmed of white space, cut on a character boundary to kMaxTagChars and
// trimmed again, so a cut never leaves a trailing space. Applying it twice changes nothing.
std::string_view stored_tag_name(std::string_view name);
}  // namespace tags

class TagRepository {
 public:
  static constexpr std::string_view kDefaultColor = "#6366f1";

  explicit TagRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // The tag named exactly tags::stored_tag_name(`name`) (case-sensitive); `color` is then ignored. Otherwise
  // creates it under that name with `color` (kDefaultColor when absent) and `created_at` = now: a name the
  // model made too long is cut, not refused, the same way on every device. A blank name is the validation
  // error "Name cannot be empty" and writes nothing. Two first uses of one name at the same moment yield one
  // tag.
  Result<tag::Model> get_or_create(Connection& conn, std::string_view name,
                                   std::optional<std::string_view> color) const;

  // Links the tag to the note. Linking a pair that is already linked fails with the database error.
  Status attach_to_note(Connection& conn, std::int64_t note_id, std::int64_t tag_id) const;

  // The note's tags, each once, in the database's order; empty without a second query when it has none.
  Result<std::vector<tag::Model>> list_for_note(Connection& conn, std::int64_t note_id) const;

  // Unlinks the tag from the note; unlinking a pair that is not linked succeeds and changes nothing.
  Status remove_from_note(Connection& conn, std::int64_t note_id, std::int64_t tag_id) const;

 private:
  const time::Clock* clock_;
};

}  // namespace orlix::db
