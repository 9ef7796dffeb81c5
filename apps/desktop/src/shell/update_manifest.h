// The update feed's document ("latest.json") and whether it offers a newer version than the running one:
//   {"version": "0.3.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 minisign signature>"}}}
//   auto offer = read_update_manifest(text, "0.2.33", "linux-x86_64");
// Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::shell {

struct UpdateOffer {
  bool available = false;  // the feed's version is newer than the running one
  std::string version, notes, pub_date, url, signature;
};

// The platform key of this build in the feed ("linux-x86_64", "linux-aarch64").
std::string_view update_platform_key();

// Compares dotted versions ("v1.2.10" > "1.2.9"; a missing part counts as 0; "1.2.3-beta" < "1.2.3").
// Negative, zero or positive like strcmp. Texts that are not versions compare as equal to nothing newer.
int compare_versions(std::string_view a, std::string_view b);

// Reads the feed. Fails with a validation error when it is not JSON, has no text "version", or, when the
// version is newer, has no url and signature for `platform`.
Result<UpdateOffer> read_update_manifest(std::string_view text, std::string_view current_version,
                                         std::string_view platform);

// The offer as the page receives it: {available, version, notes, pubDate}.
json::Value update_offer_json(const UpdateOffer& offer);

}  // namespace orlix::shell
