// The account and connection that Ask's exact answers read from, and what each of them yields: a complete
// answer, nothing (Ask goes on with its next stage), or the error that ends the question.
//   AskData data{*conn, user_id, owner_key};
//   auto answer = try_fact_lookup(data, rewritten);
//   if (!answer) return answer.error();  if (*answer) return **answer;   // else: the next stage
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ask/ask_failure.h"
#include "ask/ask_records.h"
#include "orlix/db/connection.h"

namespace orlix::ask {

// Workouts, exercises, records and facts are those of `user_id`; sessions, exercises and records of `owner_key`
// too, and notes of `owner_key`. The connection is used by one thread at a time.
struct AskData {
  db::Connection& conn;
  std::int64_t user_id = 0;
  std::string_view owner_key;
};

using StructuredAnswer = AskResult<std::optional<AskResponse>>;

}  // namespace orlix::ask
