/*
 * Turns the key text compiled in through a macro into either an accepted key or an error string,
 * and the variant's alternative tells the caller which. The checks run as a chain of early
 * returns, each relying on the one before it.
 */
#include "app/publishable_key.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "orlix/core/base64.h"
#include "orlix/core/utf8.h"

#ifndef ORLIX_CLERK_PUBLISHABLE_KEY
#define ORLIX_CLERK_PUBLISHABLE_KEY ""
#endif

namespace orlix::app {
namespace {

constexpr std::string_view kLivePrefix = "pk_live_";

}  // namespace

std::variant<PublishableKey, std::string> check_publishable_key(std::string_view key) {
  // A key shorter than the prefix is no special case: substr clamps the count, so the comparison
  // simply fails.
  if (key.substr(0, kLivePrefix.size()) != kLivePrefix) {
    return std::string(
        "A release build requires CLERK_PUBLISHABLE_KEY to be a live-mode key (pk_live_...); rebuild with one");
  }
  const std::string_view payload = key.substr(kLivePrefix.size());
  auto bytes = base64::decode_url(payload);
  if (!bytes) return std::string("Invalid CLERK_PUBLISHABLE_KEY payload encoding");
  const std::string decoded(bytes->begin(), bytes->end());
  if (!text::utf8::is_valid(decoded)) return std::string("Invalid CLERK_PUBLISHABLE_KEY payload utf8");
  // A view is trimmed, leaving `decoded` whole for the error text below.
  std::string_view host = decoded;
  // The ending must be tested before the loop strips it: "a.b$" passes as "a.b", while "a.b" alone
  // fails.
  bool well_formed = !host.empty() && host.back() == '$';
  while (!host.empty() && host.back() == '$') host.remove_suffix(1);
  well_formed = well_formed && !host.empty() && host.find('$') == std::string_view::npos &&
                host.find('.') != std::string_view::npos;
  if (!well_formed) return "Invalid CLERK_PUBLISHABLE_KEY payload format: '" + decoded + "'";
  return PublishableKey{std::string(key), "build-time-strict"};
}

std::variant<PublishableKey, std::string> resolve_publishable_key() {
  return check_publishable_key(ORLIX_CLERK_PUBLISHABLE_KEY);
}

}  // namespace orlix::app
