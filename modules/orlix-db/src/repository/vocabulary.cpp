/*
 * Builds a list of distinct terms from a user's projects, contacts and tags. Each source feeds
 * push_term, which cleans a candidate, drops duplicates and enforces the limits through the shared
 * set and list. A source that cannot be read adds nothing, and the others still count.
 */
#include "orlix/db/repository/vocabulary.h"

#include <algorithm>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/entities/tag.h"
#include "orlix/db/repository/contacts.h"
#include "orlix/db/repository/projects.h"
#include "repository/sql.h"

namespace orlix::db::vocabulary {
namespace {

constexpr std::string_view kCommonWords[] = {
    "the", "and", "for", "with", "this", "that", "from", "have", "been", "work", "note", "task", "item",
};

constexpr std::size_t kMinTagBytes = 3;

// Every tag name, or nothing when the tags cannot be read.
std::vector<std::string> tag_names(Connection& conn) {
  auto rows = detail::query_all(conn, "SELECT * FROM tags", {});
  if (!rows) return {};
  std::vector<std::string> names;
  names.reserve(rows->size());
  for (const Row& row : *rows) {
    auto tag = tag::kMapping.read(row);
    // One unreadable tag discards the names gathered so far, so tags contribute all of their names
    // or none.
    if (!tag) return {};
    names.push_back(std::move(tag->name));
  }
  return names;
}

}  // namespace

// The order of the sources is their priority: once kMaxTerms is reached, later candidates are
// dropped, tags first.
std::vector<std::string> build_custom_vocabulary(Connection& conn, std::int64_t user_id, std::string_view owner_key) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> terms;

  if (auto projects = ProjectRepository().list(conn, user_id, owner_key)) {
    for (const project::Model& project : *projects) {
      if (project.status != ProjectStatus::Archived) push_term(project.name, seen, terms);
    }
  }
  if (auto contacts = ContactRepository().list(conn, user_id, owner_key)) {
    for (const contact::Model& contact : *contacts) {
      const std::string_view name = text::trim_white_space(contact.name);
      if (name.empty()) continue;
      push_term(name, seen, terms);
      // "Anna Berg" yields both "Anna Berg" and "Anna". A one-word name gives the same term twice,
      // and push_term drops the second.
      push_term(text::split_white_space(name).front(), seen, terms);
    }
  }
  for (const std::string& tag : tag_names(conn)) {
    const std::string_view name = text::trim_white_space(tag);
    if (name.size() >= kMinTagBytes && !is_common_word(name)) push_term(name, seen, terms);
  }
  return terms;
}

void push_term(std::string_view candidate, std::unordered_set<std::string>& seen, std::vector<std::string>& terms) {
  if (terms.size() >= kMaxTerms) return;
  std::string term = text::collapse_white_space(candidate);
  if (term.size() < kMinTermBytes || term.size() > kMaxTermBytes) return;
  if (text::split_words(term).empty()) return;
  // Compared in lowercase but stored as given, so after "Orion" a later "ORION" is dropped.
  // Inserting after the other checks keeps refused candidates out of the set.
  if (!seen.insert(text::to_lowercase(term)).second) return;
  terms.push_back(std::move(term));
}

bool is_common_word(std::string_view word) {
  const std::string lowered = text::to_lowercase(word);
  return std::find(std::begin(kCommonWords), std::end(kCommonWords), lowered) != std::end(kCommonWords);
}

}  // namespace orlix::db::vocabulary
