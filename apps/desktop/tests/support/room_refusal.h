// What a room operation answered, as a caller acting on it sees it: its failure's kind and the text the front
// end receives, or no kind and "ok" on success. Tests of a room's kinds compare it with what they expect.
//   const RefusalCase<Kind> cases[] = {
//       {"gone", refusal_of(tasks::complete_task(conn, clock, scope, 9)), {Kind::NotFound, "Task not found: 9"}},
//   };
//   expect_refusals(cases);
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::testing {

template <class Kind>
struct Refusal {
  std::optional<Kind> kind;
  std::string text;
  friend bool operator==(const Refusal&, const Refusal&) = default;
  friend void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "kind " << (r.kind ? std::to_string(static_cast<int>(*r.kind)) : "none") << ": " << r.text;
  }
};

template <class T, class Kind>
Refusal<Kind> refusal_of(const Expected<T, RoomFailure<Kind>>& done) {
  if (done) return {std::nullopt, "ok"};
  return {done.error().kind(), done.error().text()};
}

// One row of a table of refusals: what the operation answered, and what the caller should see.
template <class Kind>
struct RefusalCase {
  const char* name;
  Refusal<Kind> got;
  Refusal<Kind> expect;
};

template <class Kind, std::size_t N>
void expect_refusals(const RefusalCase<Kind> (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expect);
  }
}

}  // namespace orlix::testing
