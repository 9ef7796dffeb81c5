#include "shell/updater.h"

#include <libsoup/soup.h>

#include <span>

#include <nlohmann/json.hpp>

#include "shell/update_signature.h"

namespace orlix::shell {
namespace {

// Fetches `url` over https and returns its body; every failure becomes one network error.
Result<std::string> https_get(const std::string& url) {
  if (url.rfind("https://", 0) != 0) return error::Error::network("Refusing to fetch over plain http: " + url);
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) return error::Error::network("Invalid address: " + url);
  SoupSession* session = soup_session_new_with_options("timeout", 60u, nullptr);
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read(session, message, nullptr, &error);
  const guint status = soup_message_get_status(message);
  Result<std::string> result = std::string();
  if (body == nullptr) {
    result = error::Error::network(error != nullptr ? error->message : "request failed");
  } else if (status != SOUP_STATUS_OK) {
    result = error::Error::network("HTTP status " + std::to_string(status) + " from " + url);
  } else {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    result = std::string(data, size);
  }
  if (body != nullptr) g_bytes_unref(body);
  if (error != nullptr) g_error_free(error);
  g_object_unref(message);
  g_object_unref(session);
  return result;
}

}  // namespace

Result<UpdateOffer> Updater::check() const {
  auto feed = https_get(options_.endpoint);
  if (!feed) return feed.error();
  return read_update_manifest(*feed, options_.current_version, update_platform_key());
}

Result<json::Value> Updater::fetch_and_verify() const {
  auto offer = check();
  if (!offer) return offer.error();
  json::Value out = json::Value::object();
  out["available"] = offer->available;
  out["version"] = offer->version;
  out["verified"] = false;
  if (!offer->available) return out;
  auto file = https_get(offer->url);
  if (!file) return file.error();
  auto verified = verify_update_signature(
      std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()), offer->signature,
      options_.public_key);
  if (!verified) return verified.error();
  out["verified"] = true;
  return out;
}

}  // namespace orlix::shell
