/*
 * Reads the update feed's JSON and decides by version comparison whether it offers something newer
 * than the running version. read_update_manifest() takes the descriptive fields first, then
 * compares versions, and looks for the platform's url and signature only when the feed is ahead.
 * The functions keep no state between calls.
 */
#include "shell/update_manifest.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"

namespace orlix::shell {
namespace {

struct ParsedVersion {
  std::vector<long> parts;
  bool prerelease = false;
};

ParsedVersion parse_version(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  ParsedVersion v;
  const auto dash = text.find_first_of("-+");
  if (dash != std::string_view::npos) {
    // Only a dash marks a prerelease: "1.2.3+5" reads the same as "1.2.3".
    v.prerelease = text[dash] == '-';
    text = text.substr(0, dash);
  }
  long part = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      part = part * 10 + (c - '0');
      digits = true;
    } else if (c == '.') {
      // A part without digits counts as 0, so "1..2" gives {1, 0, 2}.
      v.parts.push_back(digits ? part : 0);
      part = 0;
      digits = false;
    } else {
      break;  // anything else ends the numeric part
    }
  }
  // The last part has no dot after it and is stored here. "1.2x.3" stops at the x and gives {1,
  // 2}; empty text gives {0}, so there is at least one part.
  v.parts.push_back(digits ? part : 0);
  return v;
}

// A missing field and one that is not text both read as empty, so callers need just one check.
std::string text_field(const json::Value& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string_view update_platform_key() {
#if defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto va = parse_version(a), vb = parse_version(b);
  const std::size_t n = std::max(va.parts.size(), vb.parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    const long pa = i < va.parts.size() ? va.parts[i] : 0;
    const long pb = i < vb.parts.size() ? vb.parts[i] : 0;
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  // Reached only when all numeric parts are equal, so "1.3.0-beta" still ranks above "1.2.9".
  if (va.prerelease != vb.prerelease) return va.prerelease ? -1 : 1;
  return 0;
}

Result<UpdateOffer> read_update_manifest(std::string_view text, std::string_view current_version,
                                         std::string_view platform) {
  auto document = json::parse_value(text);
  if (!document || !document->is_object()) return error::Error::validation("Update feed is not a JSON object");
  UpdateOffer offer;
  offer.version = text_field(*document, "version");
  if (offer.version.empty()) return error::Error::validation("Update feed has no version");
  offer.notes = text_field(*document, "notes");
  offer.pub_date = text_field(*document, "pub_date");
  offer.available = compare_versions(offer.version, current_version) > 0;
  // A feed that is not ahead is a success, not an error: url and signature stay empty, and the
  // feed need not list any platforms.
  if (!offer.available) return offer;

  auto platforms = document->find("platforms");
  if (platforms == document->end() || !platforms->is_object()) {
    return error::Error::validation("Update feed has no platforms");
  }
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return error::Error::validation("Update feed has no entry for " + std::string(platform));
  }
  offer.url = text_field(*entry, "url");
  offer.signature = text_field(*entry, "signature");
  if (offer.url.empty() || offer.signature.empty()) {
    return error::Error::validation("Update feed entry for " + std::string(platform) + " lacks url or signature");
  }
  return offer;
}

json::Value update_offer_json(const UpdateOffer& offer) {
  json::Value out = json::Value::object();
  out["available"] = offer.available;
  out["version"] = offer.version;
  out["notes"] = offer.notes;
  out["pubDate"] = offer.pub_date;
  return out;
}

}  // namespace orlix::shell
