/*
 * Hands the header's variable name to app::env_flag_is_set, caching nothing.
 */
#include "ask/local_reranker_switch.h"

#include "app/env_flag.h"

namespace orlix::ask {

bool local_ask_reranker_enabled() { return app::env_flag_is_set(kLocalRerankerVariable); }

}  // namespace orlix::ask
