// The three question forms that Ask answers from a stored fact, and the (subject, predicate) each one asks for.
//   fact_queries("What is my PR at squat?")        -> {{"squat pr", "is"}}
//   fact_queries("Où en est le projet d'Alice ?")  -> {{"projet d'alice", "status"}}
// The patterns are fixed regular expressions compiled once (case-insensitive, Unicode word characters); a pattern
// that does not compile is skipped. Subjects are returned as plain values for the caller to bind, never as SQL.
// Safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlix::ask {

struct FactQuery {
  std::string subject;    // lower-cased
  std::string predicate;  // "is" or "status"
  friend bool operator==(const FactQuery&, const FactQuery&) = default;
};

// One query per pattern that matches and yields a name, in pattern order:
//   1. "what"/"what's"/"quel(le)" … "pr"/"record" … "at"/"au"/"pour" <word>  -> ("<word> pr", "is"), the last
//      such place on the line counting;
//   2. "where"/"où" … "on en est"/"en est"/"status" [sur|de|du|la|le] <name>  -> (<name>, "status");
//   3. "status"/"avancement" [sur|de|du|la|le] <name>                          -> (<name>, "status").
// A name is the rest of the line without its trailing white space, "?", "!" and "."; apostrophes stay.
std::vector<FactQuery> fact_queries(std::string_view question);

}  // namespace orlix::ask
