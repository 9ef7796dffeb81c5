// The client of the encrypted-sync service for one signed-in account. Every request of every sync operation
// goes through send_request(), which builds the request, adds the bearer token, the protocol header and (with
// a device identity) the device signature over exactly the bytes sent, reads the reply under its cap and maps
// every failure onto a SyncApiError.
//   api::SyncApiClient client(cloud.base_url(), token, cloud.http(), cloud.timeout(), identity);
//   auto status = client.send_request<SyncStatusResponse>(net::HttpMethod::Get, client.url("/status"), {});
// Nothing leaves the device unless it is safe to: a bearer token goes only to https or to this machine, a
// request without identity only to the status endpoint, and a redirect is never followed (it reads as
// TemporarilyUnavailable). Calls block on the network like the backend client's: run them on the blocking
// pool. The client is immutable; copies share the HTTP client and the identity, and concurrent requests never
// share a nonce.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/json/convert.h"
#include "orlix/net/http_client.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/sync_api_error.h"

namespace orlix::sync::api {

// The identity a registered device signs its requests with.
struct DeviceAuthIdentity {
  std::string device_id;
  DeviceSigningKey signing_key;
};

// Where the signature's time and nonce come from; tests fix them.
struct SigningSources {
  const time::Clock* clock = &time::system_clock();
  std::function<std::string()> nonce;  // empty: a fresh version 7 UUID
};

class SyncApiClient {
 public:
  // `backend_base_url` is the backend's, as the cloud client holds it; the sync base URL is it without
  // trailing "/" followed by "/api/v1/sync".
  SyncApiClient(std::string_view backend_base_url, std::string access_token, std::shared_ptr<net::HttpClient> http,
                std::chrono::milliseconds timeout, std::shared_ptr<const DeviceAuthIdentity> identity,
                SigningSources sources = {});

  const std::string& base_url() const { return base_url_; }
  // base_url() followed by `path` ("/status").
  std::string url(std::string_view path) const { return base_url_ + std::string(path); }
  const DeviceAuthIdentity* identity() const { return identity_.get(); }
  // A copy that signs nothing: it may only ask for the status.
  SyncApiClient without_identity() const;
  // A copy that signs with `identity` instead (a device that has just replaced its identity).
  SyncApiClient with_identity(std::shared_ptr<const DeviceAuthIdentity> identity) const;
  // A copy whose every request is given up once `shutdown` is requested, whatever stop its caller passes, so
  // that the application's end never waits for the service's answer. A request given up that way fails as
  // Network with the kind GivenUp (SyncApiError::given_up), unless the service had already answered an error.
  SyncApiClient ending_at(std::stop_token shutdown) const;
  // The stop that ending_at gave (none otherwise): the requests a transfer sends past this client, to the
  // object storage, end at it too.
  std::stop_token shutdown() const { return shutdown_; }

  // Sends one request and returns the 2xx body (at most 32 MiB); `body` is sent as JSON. Fails with
  // InvalidResponse before sending for a URL that does not parse, a token that may not go there, an unsigned
  // request to anything but "/api/v1/sync/status", or a failed signature; with Network for a transport failure;
  // with the mapping of error_for_status for any other status.
  Expected<std::string, SyncApiError> send(net::HttpMethod method, std::string_view url,
                                           std::optional<std::string> body, std::stop_token stop = {}) const;

  // send(), then the body read as `Reply`; a body that does not read is InvalidResponse.
  template <class Reply>
  Expected<Reply, SyncApiError> send_request(net::HttpMethod method, std::string_view url,
                                             std::optional<std::string> body, std::stop_token stop = {}) const {
    auto replied = send(method, url, std::move(body), stop);
    if (!replied) return std::move(replied).error();
    Result<Reply> decoded = json::from_text<Reply>(*replied);
    if (!decoded) return SyncApiError(SyncApiError::Kind::InvalidResponse);
    return std::move(decoded).value();
  }

 private:
  std::string base_url_;
  std::string access_token_;
  std::shared_ptr<net::HttpClient> http_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<const DeviceAuthIdentity> identity_;
  SigningSources sources_;
  std::stop_token shutdown_;  // none: only the caller's stop ends a request early
};

// The kind of a failed exchange: a time-out, a connection never set up, or anything else.
NetworkErrorKind classify_network_error(const error::Error& e);

// The failure of a request that got no answer: Network with the kind of `e`, or with GivenUp once `shutdown` is
// requested (the request was cut short because the application ends).
SyncApiError unanswered_request_error(const error::Error& e, const std::stop_token& shutdown);

}  // namespace orlix::sync::api
