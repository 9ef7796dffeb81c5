/*
 * Builds one curl client on first use, hands the same shared pointer to later callers, and sends
 * whole-reply requests through it under a stop token that merges two sources.
 */
#include "sync/api/object_storage_http.h"

#include <cstdlib>
#include <mutex>

#include "orlix/net/curl_http_client.h"
#include "sync/sync_api_client.h"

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
  // The lock is not held while the client is built, so two first callers may each build one; the
  // later to arrive here drops its own and returns the one already kept.
  if (!shared) shared = std::move(built).value();
  return shared;
}

Expected<net::HttpResponse, SyncApiError> send_to_object_storage(const net::HttpRequest& request,
                                                                 std::stop_token stop, std::stop_token shutdown) {
  auto http = object_storage_http();
  if (!http) return http.error();
  // The send takes a single token, so a stop on either source is relayed into this one. A callback
  // registered on an already stopped token runs at once, so the request then starts out stopped.
  std::stop_source either;
  std::stop_callback forward(stop, [&either] { either.request_stop(); });
  std::stop_callback forward_shutdown(shutdown, [&either] { either.request_stop(); });
  auto reply = (*http)->send(request, either.get_token());
  if (!reply) return unanswered_request_error(reply.error(), shutdown);
  return std::move(*reply);
}

}  // namespace orlix::sync::api
