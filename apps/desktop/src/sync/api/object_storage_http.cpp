#include "sync/api/object_storage_http.h"

#include <cstdlib>
#include <mutex>

#include "orlix/net/curl_http_client.h"

namespace orlix::sync::api {

Expected<std::shared_ptr<net::HttpClient>, SyncApiError> object_storage_http() {
  static std::mutex mutex;
  // Never destroyed: the client keeps TLS connections open, and closing them after the TLS library's own
  // clean-up at exit would touch freed state.
  static auto& shared = *new std::shared_ptr<net::HttpClient>();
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
