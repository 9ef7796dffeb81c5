/*
 * Decides from word lists alone, in French and English, what a request permits. Text is first
 * normalized to lower-case words with French accents folded, and the lists are compared with whole
 * words of that form. is_direct_action_request then asks whether the text opens as a plain order
 * with one of the given verbs. from_request combines those answers with the other words present
 * into a capability, which is later asked whether a kind of action or a new title is permitted. No
 * state is kept between calls.
 */
#include "tasks/action_request.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "records/text_helpers.h"

namespace orlix::tasks {
namespace {

using Words = std::span<const std::string_view>;

// Entries here and in the lists below must be single words, written as normalize_action_text
// leaves them: "cloture" matches a typed "Clôture", while an entry spelled with the accent would
// match nothing.
constexpr std::string_view kCompleteVerbs[] = {"termine", "terminer", "complete", "finish", "finis", "cloture"};
constexpr std::string_view kReopenVerbs[] = {"rouvre", "rouvrir", "reouvre", "reouvrir", "reopen", "reprends",
                                             "reprendre"};
constexpr std::string_view kMarkVerbs[] = {"mark", "marque"};
// A verb may stand in several lists. "marque" is here and in kMarkVerbs, so one request can pass
// both checks and gain permissions from each.
constexpr std::string_view kUpdateVerbs[] = {"modifie", "modifier", "update",  "change",  "changer", "corrige",
                                             "corriger", "rename",  "renomme", "renommer", "deplace", "deplacer",
                                             "move",    "mets",    "mettre",  "set",     "marque",  "mark"};
// The update verbs that suit a workout set; those for renaming, moving and marking are left out.
constexpr std::string_view kSetVerbs[] = {"modifie", "modifier", "update", "change", "changer",
                                          "corrige", "corriger", "mets",   "mettre", "set"};
constexpr std::string_view kDeleteVerbs[] = {"supprime", "supprimes", "supprimer", "efface", "effaces",
                                             "effacer",  "delete",    "remove",    "erase"};
constexpr std::string_view kTaskWords[] = {"tache", "taches", "task", "tasks", "todo", "todos"};
constexpr std::string_view kNegationWords[] = {"ne",   "no",    "pas",   "not",    "sans",
                                               "aucun", "never", "jamais", "aucune", "without"};
constexpr std::string_view kHypotheticalWords[] = {"quoted",  "suppose",  "imagine",   "example",      "exemple",
                                                   "command", "citation", "commande",  "supposons",    "hypothetical",
                                                   "hypothetically"};
constexpr std::string_view kLeadInWords[] = {
    "i",     "j",     "je",    "tu",    "to",     "do",       "de",       "me",       "stp",
    "svp",   "can",   "you",   "veux",  "peux",   "vous",     "want",     "need",     "orlix",
    "could", "would", "merci", "please", "voudrais", "souhaite", "pourrais", "veuillez"};
constexpr std::string_view kExclusionWords[] = {"but", "sauf", "mais", "projet", "hormis", "except", "project",
                                                "excluding"};

constexpr std::string_view kMarkedDoneWords[] = {"done", "fini", "finie", "termine", "complete", "terminee"};
constexpr std::string_view kMarkedOpenWords[] = {"ouvert", "pending", "ouverte", "rouvert", "rouverte"};
constexpr std::string_view kTitleWords[] = {"nom", "name", "titre", "title", "rename", "renomme", "renommer"};
constexpr std::string_view kDueDateWords[] = {
    "due",    "date",     "lundi",    "mardi",    "jeudi",    "demain",  "samedi",   "monday",   "friday",   "sunday",
    "tuesday", "echeance", "deadline", "tomorrow", "mercredi", "vendredi", "dimanche", "thursday", "saturday",
    "wednesday"};
constexpr std::string_view kProjectWords[] = {"move", "projet", "assign", "project", "deplace", "deplacer"};
constexpr std::string_view kStatusWords[] = {"statut", "status"};
constexpr std::string_view kPendingWords[] = {"ouvert", "pending", "ouverte", "attente"};
constexpr std::string_view kInProgressWords[] = {"cours", "progress"};
constexpr std::string_view kDoneWords[] = {"terminee", "complete", "termine", "done"};
constexpr std::string_view kCancelledWords[] = {"annule", "annulee", "canceled", "cancelled"};
constexpr std::string_view kPriorityWords[] = {"low",    "high",    "haute",    "basse",   "urgent",
                                               "medium", "moyenne", "priorite", "priority"};
constexpr std::string_view kHighWords[] = {"high", "haute", "urgent"};
constexpr std::string_view kMediumWords[] = {"medium", "moyenne"};
constexpr std::string_view kLowWords[] = {"low", "basse"};
constexpr std::string_view kWorkoutWords[] = {"kg",     "set",      "sets",     "reps",       "serie",
                                              "poids",  "series",   "charge",   "weight",     "workout",
                                              "exercice", "exercise", "repetition", "repetitions", "entrainement"};
constexpr std::string_view kWeightWords[] = {"charge", "weight", "poids", "kg"};
constexpr std::string_view kRepetitionWords[] = {"rep", "reps", "repetition", "repetitions"};

// A closed vocabulary: one word outside it, such as "home" in "delete all open home tasks", shows
// that the user means a narrower group, and the request is then not treated as deleting
// everything.
constexpr std::string_view kDeleteAllVocabulary[] = {
    "je",     "veux",   "voudrais", "tu",       "vous",   "peux",    "pouvez", "le",     "faire",  "ca",
    "cela",   "est",    "ce",       "que",      "veuillez", "stp",   "svp",    "please", "can",    "you",
    "do",     "it",     "supprime", "supprimer", "efface", "effacer", "delete", "remove", "erase",  "tout",
    "tous",   "toute",  "toutes",   "all",      "every",  "mes",     "mon",    "my",     "les",    "des",
    "the",    "tache",  "taches",   "task",     "tasks",  "todo",    "todos",  "ouvert", "ouverte", "ouverts",
    "ouvertes", "open", "pending",  "en",       "cours",  "sur",     "de",     "du",     "dans",   "from",
    "on",     "in",     "account",  "compte"};
constexpr std::string_view kAllWords[] = {"all", "tout", "tous", "toute", "every", "toutes"};
constexpr std::string_view kOpenWords[] = {"open", "ouvert", "ouverte", "ouverts", "pending", "ouvertes"};

bool in(Words list, std::string_view word) { return std::find(list.begin(), list.end(), word) != list.end(); }

bool any_in(const std::vector<std::string>& words, Words list) {
  return std::any_of(words.begin(), words.end(), [list](const std::string& w) { return in(list, w); });
}

std::vector<std::string> words_of(std::string_view normalized) { return records::whitespace_words_owned(normalized); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement is not itself replaced again.
  // The searched text must not be empty, as an empty string is found at every position.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The French accents folded onto their letters; other characters (ç, œ) are kept.
void fold_accents(std::string& text) {
  static constexpr std::pair<std::string_view, std::string_view> kFolds[] = {
      {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"à", "a"}, {"â", "a"}, {"ä", "a"}, {"ô", "o"},
      {"ö", "o"}, {"ù", "u"}, {"û", "u"}, {"ü", "u"}, {"î", "i"}, {"ï", "i"}};
  for (const auto& [accented, plain] : kFolds) replace_all(text, accented, plain);
}

bool has_ascii_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool has_en_cours(const std::vector<std::string>& words) {
  // Writing i + 1 < size rather than i < size - 1 keeps an empty list out of the loop, where the
  // unsigned subtraction would wrap around.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "en" && words[i + 1] == "cours") return true;
  }
  return false;
}

}  // namespace

// Worked through, "N’efface pas la tâche" is lowered, gets a plain apostrophe, has "n'" spelled
// out and loses its accent, which gives "ne efface pas la tache". The negation has become a word
// of its own that kNegationWords can match.
std::string normalize_action_text(std::string_view text) {
  // Lower-casing comes first because the contractions and accents are listed in lower case only:
  // "É" has to become "é" before it can become "e".
  std::string lowered = text::to_lowercase(text);
  // The contractions are spelled with the plain apostrophe, so the typographic one is replaced
  // before they are looked up.
  replace_all(lowered, "\u2019", "'");
  static constexpr std::pair<std::string_view, std::string_view> kContractions[] = {
      {"don't", "do not"},       {"dont", "do not"},           {"doesn't", "does not"},
      {"can't", "can not"},      {"cannot", "can not"},        {"won't", "will not"},
      {"shouldn't", "should not"}, {"wouldn't", "would not"}, {"couldn't", "could not"},
      {"n'", "ne "}};
  // The order of the table matters. "n'" has to come last, because applied first it would turn
  // "don't" into "done t", which loses the negation and adds a word that means completion.
  for (const auto& [from, to] : kContractions) replace_all(lowered, from, to);
  fold_accents(lowered);
  std::string normalized;
  for (std::string_view token : records::alphanumeric_tokens(lowered)) {
    if (token.empty()) continue;
    if (!normalized.empty()) normalized += ' ';
    normalized += token;
  }
  return normalized;
}

bool is_direct_action_request(std::string_view request, std::span<const std::string_view> verbs) {
  const auto words = words_of(normalize_action_text(request));
  // One such word anywhere rules out the whole request, even behind the verb: "delete the task but
  // not the note" is not a direct order.
  if (any_in(words, kNegationWords) || any_in(words, kHypotheticalWords)) return false;
  const auto verb = std::find_if(words.begin(), words.end(), [verbs](const std::string& w) { return in(verbs, w); });
  // Only the first matching verb is judged, and at most eight words may precede it.
  if (verb == words.end() || verb - words.begin() > 8) return false;
  // What stands before the verb must be polite or personal filler. "can you please delete this
  // task" passes, as "can", "you" and "please" are all lead-in words; "the report says delete"
  // fails at "the".
  return std::all_of(words.begin(), verb, [](const std::string& w) { return in(kLeadInWords, w); });
}

bool is_task_delete_request(std::string_view request) {
  // A delete verb alone is not enough, because the object could be something else: "delete my last
  // set" names no task and is refused.
  if (!any_in(words_of(normalize_action_text(request)), kTaskWords)) return false;
  return is_direct_action_request(request, kDeleteVerbs);
}

bool is_delete_all_open_tasks_request(std::string_view request) {
  // A digit points to a count or a particular task, as in "delete the 3 open tasks", so such a
  // request doesn't mean all of them.
  if (has_ascii_digit(request) || !is_task_delete_request(request)) return false;
  const auto words = words_of(normalize_action_text(request));
  const bool only_vocabulary =
      std::all_of(words.begin(), words.end(), [](const std::string& w) { return in(kDeleteAllVocabulary, w); });
  // The request must say both "all" and "open". "delete all my open tasks" passes; "delete all my
  // tasks" doesn't, since it could include finished ones.
  return any_in(words, kTaskWords) && only_vocabulary && !any_in(words, kExclusionWords) && any_in(words, kAllWords) &&
         (any_in(words, kOpenWords) || has_en_cours(words));
}

ActionRequestCapability ActionRequestCapability::from_request(std::string_view request) {
  ActionRequestCapability c;
  c.normalized_request = normalize_action_text(request);
  c.numbers = records::numbers_mentioned(request);
  const auto words = words_of(c.normalized_request);
  const auto has = [&words](Words list) { return any_in(words, list); };

  c.complete = is_direct_action_request(request, kCompleteVerbs);
  c.reopen = is_direct_action_request(request, kReopenVerbs);
  c.delete_ = is_task_delete_request(request);
  // The verb says nothing about the outcome, so a second word must: "mark the call Ana task as
  // done" permits completing through "done". The || keeps a permission that a verb of its own has
  // already given.
  if (is_direct_action_request(request, kMarkVerbs)) {
    c.complete = c.complete || has(kMarkedDoneWords);
    c.reopen = c.reopen || has(kMarkedOpenWords);
  }
  if (is_direct_action_request(request, kUpdateVerbs)) {
    // These flags look at the whole request, and some verbs are also in the word lists: "rename"
    // permits a title change by itself, and "move the report to friday" permits both a project and
    // a due date change.
    c.title_change = has(kTitleWords);
    c.due_date_change = has(kDueDateWords);
    c.project_change = has(kProjectWords);
    // The word "status" or "statut" is required, so a stray "done" permits no status. Every status
    // named is collected: "change status from pending to done" permits Pending and Done.
    if (has(kStatusWords)) {
      for (const auto& [status, list] : {std::pair{TaskStatus::Pending, Words(kPendingWords)},
                                         std::pair{TaskStatus::InProgress, Words(kInProgressWords)},
                                         std::pair{TaskStatus::Done, Words(kDoneWords)},
                                         std::pair{TaskStatus::Cancelled, Words(kCancelledWords)}}) {
        if (has(list)) c.statuses.push_back(status);
      }
    }
    // The level words are themselves priority words, so "set the report to urgent" permits High
    // without saying "priority". "change the priority" names no level and leaves the list empty,
    // which permits no priority change.
    if (has(kPriorityWords)) {
      for (const auto& [priority, list] : {std::pair{TaskPriority::High, Words(kHighWords)},
                                           std::pair{TaskPriority::Medium, Words(kMediumWords)},
                                           std::pair{TaskPriority::Low, Words(kLowWords)}}) {
        if (has(list)) c.priorities.push_back(priority);
      }
    }
  }
  // "set" is both a verb and a workout word, so "set the weight to 80" passes both tests and
  // permits a weight change, but no change of repetitions.
  if (is_direct_action_request(request, kSetVerbs) && has(kWorkoutWords)) {
    c.weight_change = has(kWeightWords);
    c.reps_change = has(kRepetitionWords);
  }
  return c;
}

// Answers for the kind only; which fields and values an update may touch is held by the separate
// flags and lists. A kind not named here is refused.
bool ActionRequestCapability::allows(std::string_view kind) const {
  if (kind == "complete_task") return complete;
  if (kind == "reopen_task") return reopen;
  if (kind == "delete_task") return delete_;
  if (kind == "update_task") {
    return title_change || !statuses.empty() || !priorities.empty() || due_date_change || project_change;
  }
  if (kind == "update_workout_set") return weight_change || reps_change;
  return false;
}

// Ties a proposed title to the user's own words. Both sides are normalized, so case and accents
// don't matter: "rename the task to Café noir" permits the title "cafe noir". A blank title is
// refused.
bool ActionRequestCapability::allows_title(std::string_view title) const {
  if (!title_change || text::is_blank(title)) return false;
  const std::string normalized = normalize_action_text(title);
  return normalized.empty() || normalized_request.find(normalized) != std::string::npos;
}

}  // namespace orlix::tasks
