// The environment switch of Ask's local reranker, read at each call so that it can be changed without a
// restart: ORLIX_ENABLE_LOCAL_RERANKER set to "1", "on", "yes" or "true" (trimmed, any ASCII case).
// Safe on any thread that does not change the environment meanwhile.
#pragma once

namespace orlix::ask {

inline constexpr const char* kLocalRerankerVariable = "ORLIX_ENABLE_LOCAL_RERANKER";

bool local_ask_reranker_enabled();

}  // namespace orlix::ask
