/*
 * Searches the lower-cased transcript for fixed French and English words, so the two tests need no
 * model call and a match is a hint, not proof. A list command needs one word, a project command a
 * noun and a verb; list types are matched whole.
 */
#include "enrichment/capture_classifiers.h"

#include <algorithm>
#include <array>

#include "orlix/core/lowercase.h"

namespace orlix::enrichment {
namespace {

// Entries must be lower case, since only the transcript is converted. Accented spellings stand
// beside plain ones because the search compares bytes.
constexpr std::array<std::string_view, 22> kListWords = {
    "list",  "liste",    "add",  "ajoute", "ajouter", "buy",      "acheter", "course", "courses", "grocery", "groceries",
    "todo",  "to-do",    "tache", "tâche", "mark",    "complete", "done",    "termine", "terminé", "raye",   "supprime"};

constexpr std::array<std::string_view, 21> kProjectVerbs = {
    "creer", "cree",   "nouveau", "archive", "reprend",    "reactive", "en pause", "termine", "mise a jour", "lier",
    "associer", "create", "new",  "archive", "reactivate", "on hold",  "paused",   "completed", "update",    "link",
    "associate"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

}  // namespace

bool looks_like_list_command(std::string_view transcript) {
  // The temporary lower-cased string lives until the call has returned, so the view into it stays
  // valid.
  return contains_any(text::to_lowercase(transcript), kListWords);
}

bool looks_like_project_command(std::string_view transcript) {
  const std::string lower = text::to_lowercase(transcript);
  const bool names_project =
      lower.find("projet") != std::string::npos || lower.find("project") != std::string::npos;
  // "Archive the project" passes both tests; "the project is late" has no verb from the table and
  // fails.
  return names_project && contains_any(lower, kProjectVerbs);
}

db::ListType parse_list_type(const std::optional<std::string>& word) {
  const std::string lower = text::to_lowercase(word.value_or(""));
  if (lower == "courses" || lower == "groceries" || lower == "shopping") return db::ListType::Shopping;
  if (lower == "reading" || lower == "lecture") return db::ListType::Reading;
  if (lower == "sport" || lower == "workout" || lower == "exercises") return db::ListType::Exercises;
  if (lower == "idee" || lower == "idees" || lower == "ideas") return db::ListType::Ideas;
  return db::ListType::General;
}

}  // namespace orlix::enrichment
