// One turn of the Ask conversation that the front end sends back with each question; a history is a list of
// them, oldest first. Plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orlix::ask {

struct QATurn {
  std::string role;  // "user" or "assistant", exact
  std::string text;
  std::vector<std::int64_t> note_ids;  // notes the turn cited (an assistant turn: its answer's sources)
  std::vector<std::int64_t> task_ids;  // tasks the turn cited
  friend bool operator==(const QATurn&, const QATurn&) = default;
};

}  // namespace orlix::ask
