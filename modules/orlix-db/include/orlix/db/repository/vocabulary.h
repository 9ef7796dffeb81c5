// The custom vocabulary handed to live speech recognition so that the names that matter to the user come
// out right: active project names, contact names and their first names, then tag names, at most 220 terms,
// each once whatever its letter case. Built afresh for each live session and never stored.
//   auto terms = vocabulary::build_custom_vocabulary(conn, user_id, owner_key);
// Runs exactly three reads (projects, contacts, tags) one after the other on the caller's connection and
// takes no lock; everything else belongs to the one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "orlix/db/connection.h"

namespace orlix::db::vocabulary {

inline constexpr std::size_t kMaxTerms = 220;
inline constexpr std::size_t kMinTermBytes = 2;
inline constexpr std::size_t kMaxTermBytes = 64;

// The terms in the order accepted: names of the user's projects that are not archived; each contact's
// trimmed name and then its first word; tag names longer than 2 bytes that are not common words. A source
// that cannot be read contributes nothing and the build goes on, so this never fails; a partial or empty
// list is a normal result.
std::vector<std::string> build_custom_vocabulary(Connection& conn, std::int64_t user_id, std::string_view owner_key);

// Offers one candidate. Ignored when the vocabulary is full, when its white-space-collapsed form is not 2 to
// 64 bytes long (longer ones are dropped, not cut), holds no letter or digit, or was already accepted in
// any letter case (`seen` holds the lowercased forms). Otherwise appends the collapsed form in its own case.
void push_term(std::string_view candidate, std::unordered_set<std::string>& seen, std::vector<std::string>& terms);

// Whether the word, lowercased, is one of the common words that make poor tags for recognition: "the", "and",
// "for", "with", "this", "that", "from", "have", "been", "work", "note", "task", "item".
bool is_common_word(std::string_view word);

}  // namespace orlix::db::vocabulary
