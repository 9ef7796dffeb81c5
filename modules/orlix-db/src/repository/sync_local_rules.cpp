// The argument rules of the local sync repository, checked before any statement runs.
#include <limits>
#include <set>

#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/sync_local.h"
#include "repository/sync_local_support.h"

namespace orlix::db::sync_local {
namespace {

using sync_local_detail::custom;

bool fits(std::string_view text, std::size_t max_chars) {
  // Bytes bound characters from above, so most texts are settled without counting.
  return text.size() <= max_chars || text::count_code_points(text) <= max_chars;
}

// A scope of white space alone is refused like an empty one.
bool valid_scope(std::string_view account_scope) {
  return !text::is_blank(account_scope) && fits(account_scope, kMaxScopeChars);
}

}  // namespace

Status validate_scope_and_kind(std::string_view account_scope, std::string_view kind) {
  if (!valid_scope(account_scope) || text::is_blank(kind) || !fits(kind, kMaxKindChars)) {
    return custom("invalid local sync account scope or kind");
  }
  return ok();
}

// Accepts the batch only as a whole: a blank or overlong key, an overlong value or a repeated key
// refuses all of it. A value may be empty.
Status validate_state_entries(std::string_view account_scope, std::span<const SyncStateEntry> entries) {
  const error::Error invalid = custom("invalid local sync state update");
  if (!valid_scope(account_scope) || entries.size() > kMaxStateEntries) return invalid;
  // The set holds views into the entries, which outlive it, so finding duplicates copies no key
  // text.
  std::set<std::string_view> keys;
  for (const SyncStateEntry& entry : entries) {
    if (text::is_blank(entry.key) || !fits(entry.key, kMaxStateKeyChars) || !fits(entry.value, kMaxStateValueChars) ||
        !keys.insert(entry.key).second) {
      return invalid;
    }
  }
  return ok();
}

// Revisions only grow by one, 0 to 1 and so on. At the largest 64-bit value this returns an error,
// since wrapping round would make a newer revision compare as older.
Result<std::int64_t> next_local_revision_or_error(std::int64_t revision) {
  if (revision == std::numeric_limits<std::int64_t>::max()) return custom("Local sync revision exhausted");
  return revision + 1;
}

}  // namespace orlix::db::sync_local
