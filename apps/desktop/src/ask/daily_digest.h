// The dashboard's daily digest: a greeting for the local time of day, the tasks due today and overdue,
// yesterday's activity, the current streaks, a productivity score over the last week and the tip of the day.
#pragma once

#include <string>

#include "ask/dashboard_account.h"
#include "orlix/core/clock.h"

namespace orlix::ask {

// The digest of the account as the JSON object of get_daily_digest; legacy rows are adopted first. Local
// dates come from the user's zone. Blocks on the database.
AskResult<std::string> daily_digest_json(db::ConnectionPool& db, const time::Clock& clock,
                                         const AccountContext& account);

}  // namespace orlix::ask
