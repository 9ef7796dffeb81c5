#include "shell/updater.h"

#include <chrono>
#include <span>

#include <nlohmann/json.hpp>

#include "shell/update_signature.h"

namespace orlix::shell {
namespace {

// A download may take long on a slow link, but a server that stops sending fails rather than holding a
// blocking thread forever.
constexpr std::chrono::seconds kStallTimeout{60};

}  // namespace

// Fetches `url` and returns its body when the server answers 200.
Result<std::string> Updater::fetch(const std::string& url, std::stop_token stop) const {
  if (!url.starts_with("https://") && !(options_.allow_plain_http && url.starts_with("http://"))) {
    return error::Error::network("Refusing to fetch over plain http: " + url);
  }
  auto response =
      http_.send({.url = url, .timeout = std::chrono::milliseconds::zero(), .idle_timeout = kStallTimeout}, stop);
  if (!response) return response.error();
  if (response->status != 200) {
    return error::Error::network("HTTP status " + std::to_string(response->status) + " from " + url);
  }
  return std::move(response->body);
}

Result<UpdateOffer> Updater::check(std::stop_token stop) const {
  auto feed = fetch(options_.endpoint, stop);
  if (!feed) return feed.error();
  return read_update_manifest(*feed, options_.current_version, update_platform_key());
}

Result<json::Value> Updater::fetch_and_verify(std::stop_token stop) const {
  auto offer = check(stop);
  if (!offer) return offer.error();
  json::Value out = json::Value::object();
  out["available"] = offer->available;
  out["version"] = offer->version;
  out["verified"] = false;
  if (!offer->available) return out;
  auto file = fetch(offer->url, stop);
  if (!file) return file.error();
  auto verified = verify_update_signature(
      std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()), offer->signature,
      options_.public_key);
  if (!verified) return verified.error();
  out["verified"] = true;
  return out;
}

}  // namespace orlix::shell
