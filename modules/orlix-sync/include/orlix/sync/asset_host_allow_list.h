// Extra object-storage hosts that encrypted audio may be transferred to, beside the built-in ones: the
// comma-separated list in ORLIX_SYNC_ASSET_ALLOWED_HOSTS, each entry trimmed of white space and compared in
// ASCII lower case with the host exactly (no wildcards, no subdomains, no ports).
//   bool ok = sync::allowed_asset_hosts_contains("bucket.example.net");
#pragma once

#include <string_view>

namespace orlix::sync {

inline constexpr const char* kAllowedAssetHostsVariable = "ORLIX_SYNC_ASSET_ALLOWED_HOSTS";

// Whether `host` (already in lower case) is listed. The variable is read again at every call; unset, or not
// valid UTF-8, it lists nothing. Safe from any thread as long as nothing changes the environment meanwhile.
bool allowed_asset_hosts_contains(std::string_view host);

// The same test over a given list value.
bool asset_host_list_contains(std::string_view list, std::string_view host);

}  // namespace orlix::sync
