// The object-storage hosts that encrypted audio may be transferred to: the built-in rules of the public
// object stores, and the extra hosts of the comma-separated list in ORLIX_SYNC_ASSET_ALLOWED_HOSTS, each entry
// trimmed of white space and compared in ASCII lower case with the host exactly (no wildcards, no subdomains,
// no ports).
//   bool ok = sync::asset_host_allowed("bucket.example.net");
#pragma once

#include <span>
#include <string_view>

namespace orlix::sync {

inline constexpr const char* kAllowedAssetHostsVariable = "ORLIX_SYNC_ASSET_ALLOWED_HOSTS";

// Whether `host` (already in lower case) is listed. The variable is read again at every call; unset, or not
// valid UTF-8, it lists nothing. Safe from any thread as long as nothing changes the environment meanwhile.
bool allowed_asset_hosts_contains(std::string_view host);

// The same test over a given list value.
bool asset_host_list_contains(std::string_view list, std::string_view host);

// One built-in host rule: the host itself, any host ending with a suffix, or any host ending with a suffix
// that also contains ".s3." (the bucket endpoints of a provider whose other hosts are not object storage).
struct AssetHostRule {
  enum class Kind { ExactHost, DomainSuffix, DomainSuffixWithS3Label };
  Kind kind;
  std::string_view value;
};

// The rules of the public object stores the sync service hands out: one exact host of Google Cloud Storage,
// Amazon S3's global endpoint and its ".s3." hosts, and every host of Cloudflare R2.
std::span<const AssetHostRule> builtin_asset_storage_hosts();

// Whether `host` (already in lower case) is allowed by a built-in rule or by the environment list.
bool asset_host_allowed(std::string_view host);

}  // namespace orlix::sync
