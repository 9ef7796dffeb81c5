/*
 * Walks the queries of the question in order, then the current facts of each, and answers with the
 * first fact whose source note is found. A failed read ends the search at once instead of trying
 * the next form.
 */
#include "ask/fact_answer.h"

#include "ask/fact_patterns.h"
#include "orlix/db/repository/facts.h"
#include "orlix/db/repository/notes.h"

namespace orlix::ask {

StructuredAnswer try_fact_lookup(const AskData& data, std::string_view rewritten_question) {
  const db::FactRepository facts;
  const db::NoteRepository notes;
  for (const FactQuery& query : fact_queries(rewritten_question)) {
    auto found = facts.list_current_facts(data.conn, data.user_id, query.subject, query.predicate);
    if (!found) return store_failure(found.error());
    for (const auto& fact : *found) {
      if (!fact.source_note_id) continue;
      auto note = notes.get_by_id(data.conn, data.owner_key, *fact.source_note_id);
      if (!note) return store_failure(note.error());
      // A missing note rules out only this fact; the next fact or form may still answer.
      if (!*note) continue;
      return std::optional<AskResponse>(AskResponse{fact.value, FactSource{fact.id}, fact.confidence});
    }
  }
  return std::optional<AskResponse>();
}

}  // namespace orlix::ask
