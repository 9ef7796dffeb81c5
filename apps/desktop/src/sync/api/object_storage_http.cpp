#include "sync/api/object_storage_http.h"

#include <cstdlib>
#include <mutex>

#include "orlix/net/curl_http_client.h"

namespace orlix::sync::api {

Expected<std::shared_ptr<net::HttpClient>, SyncApiError> object_storage_http() {
  static std::mutex mutex;
  static std::shared_ptr<net::HttpClient> shared;
  {
    std::lock_guard lock(mutex);
    if (shared) return shared;
  }
  const char* ca_file = std::getenv(kAssetCaFileVariable);
  auto built = net::CurlHttpClient::create({.connect_timeout = kObjectStorageConnectTimeout,
                                            .max_redirects = 0,
                                            .ca_file = ca_file != nullptr ? ca_file : ""});
  if (!built) return SyncApiError(SyncApiError::Kind::InvalidResponse);
  std::lock_guard lock(mutex);
  if (!shared) shared = std::move(built).value();
  return shared;
}

}  // namespace orlix::sync::api
