#include "tasks/spoken_request_extraction.h"

#include <string>

#include "app/agent_services.h"
#include "app/outbound_privacy.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "orlix/core/local_time.h"

namespace orlix::tasks {

std::optional<SpokenRequestExtraction> extract_spoken_request(const app::AppState& state, std::string_view text,
                                                              std::string_view mode, std::stop_token stop) {
  if (!app::allows_outbound_text(state.agent().config_copy().privacy)) return std::nullopt;
  const auto token = state.auth_store()->get_access_token();
  if (!token) return std::nullopt;
  const cloud::CloudExtractRequest request{.text = std::string(text),
                                           .mode = std::string(mode),
                                           .reference_date = time::format_date(time::local_today(state.clock()))};
  return state.cloud_client().extract_with_mode_at_date_validated(
      *token, request, [] { return std::optional<cloud::CloudError>(); }, stop);
}

}  // namespace orlix::tasks
