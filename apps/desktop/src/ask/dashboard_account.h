// The account and the database one dashboard read works with, taken once at the read's start, so that a
// sign-in meanwhile cannot mix two accounts' rows into one reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "ask/ask_failure.h"
#include "orlix/db/connection_pool.h"

namespace orlix::ask {

struct AccountContext {
  std::int64_t user_id = 0;
  std::string owner_key;
  std::vector<std::string> aliases;
  std::uint64_t generation = 0;
};

AccountContext account_of(const app::AppState& state);

// The state's database, or Store with "database not initialized".
AskResult<db::ConnectionPool*> database_of(const app::AppState& state);

}  // namespace orlix::ask
