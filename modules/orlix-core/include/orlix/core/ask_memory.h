// Whether a short question only asks back about the memories the previous answer cited, so that Ask treats
// the turn as a follow-up on them instead of searching again.
//   question_follows_cited_memory("Pourquoi ?")                    -> true
//   question_follows_cited_memory("C'était où exactement ?")       -> true
//   question_follows_cited_memory("Why did the budget change?")    -> false
// Pure function of the text; safe on any thread.
#pragma once

#include <string_view>

namespace orlix::ask_memory {

// True when the question, lowercased with common French accents folded ("é" to "e", "ç" to "c", ...) and
// cut into at most 10 words, is one of the bare follow-ups ("why", "quand exactement", "which one", ...),
// "c'est"/"c'était" with a question word, a first or last item ("le premier", "the last"), a request made
// only of section words ("quels sont les risques"), starts with a pronoun that points back ("elle", "it",
// "ça", ...), or continues with "et"/"and" ("et ensuite", "and why"). Empty text and 11 words or more: false.
bool question_follows_cited_memory(std::string_view question);

}  // namespace orlix::ask_memory
