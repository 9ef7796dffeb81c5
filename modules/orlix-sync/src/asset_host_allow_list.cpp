/*
 * Decides whether a host may serve assets: names listed in an environment variable are tried
 * first, then a built-in table of exact and suffix rules. The variable is read anew on each call,
 * and leaving it unset just leaves the table to decide. List entries are lowercased before
 * comparing, but the host is taken as given.
 */
#include "orlix/sync/asset_host_allow_list.h"

#include <cstdlib>
#include <string>

#include "orlix/core/ascii_case.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::sync {
namespace {

// The leading dot holds a suffix to a label boundary: "a.r2.cloudflarestorage.com" matches, the
// bare "r2.cloudflarestorage.com" does not.
constexpr AssetHostRule kBuiltinRules[] = {
    {AssetHostRule::Kind::ExactHost, "storage.googleapis.com"},
    {AssetHostRule::Kind::ExactHost, "s3.amazonaws.com"},
    {AssetHostRule::Kind::DomainSuffixWithS3Label, ".amazonaws.com"},
    {AssetHostRule::Kind::DomainSuffix, ".r2.cloudflarestorage.com"},
};

bool rule_allows(const AssetHostRule& rule, std::string_view host) {
  switch (rule.kind) {
    case AssetHostRule::Kind::ExactHost: return host == rule.value;
    case AssetHostRule::Kind::DomainSuffix: return host.ends_with(rule.value);
    case AssetHostRule::Kind::DomainSuffixWithS3Label:
      // "s3" must be a whole label: "b.s3.eu-west-1.amazonaws.com" passes,
      // "b.s3-eu-west-1.amazonaws.com" does not.
      return host.ends_with(rule.value) && host.find(".s3.") != std::string_view::npos;
  }
  return false;
}

}  // namespace

bool asset_host_list_contains(std::string_view list, std::string_view host) {
  if (!text::utf8::is_valid(list)) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // After the last comma, npos - start is at least what remains, and substr stops at the end of
    // the list.
    const std::string_view entry = text::trim_white_space(list.substr(start, comma - start));
    if (!entry.empty() && text::to_ascii_lowercase(entry) == host) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

bool allowed_asset_hosts_contains(std::string_view host) {
  const char* list = std::getenv(kAllowedAssetHostsVariable);
  return list != nullptr && asset_host_list_contains(list, host);
}

std::span<const AssetHostRule> builtin_asset_storage_hosts() { return kBuiltinRules; }

bool asset_host_allowed(std::string_view host) {
  if (allowed_asset_hosts_contains(host)) return true;
  for (const auto& rule : kBuiltinRules) {
    if (rule_allows(rule, host)) return true;
  }
  return false;
}

}  // namespace orlix::sync
