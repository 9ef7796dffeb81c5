/*
 * Maps each sync operation to one blocking HTTP call: the URL grows from the client's base, a
 * request object travels as JSON text, and the decoded reply is handed back or refused. Failures
 * that send_request reports pass through unchanged, while a reply that decodes but fails its check
 * is replaced by InvalidResponse. Nothing is kept between calls, so their order matters only to
 * the service.
 */
#include "sync/sync_endpoints.h"

#include <string>

#include "orlix/net/url_encoding.h"
#include "orlix/sync/document_checks.h"
#include "sync/reply_checks.h"

namespace orlix::sync::api {
namespace {

using Kind = SyncApiError::Kind;

// Starts the query with "?", so `url` must not carry one yet. With the id "a b", ".../status"
// becomes ".../status?deviceId=a%20b"; without an id it comes back as it was.
std::string with_device_query(std::string url, std::optional<std::string_view> device_id) {
  if (device_id) url += "?deviceId=" + net::percent_encode_path_segment(*device_id);
  return url;
}

// `consistent` runs only on a decoded reply; a failed request keeps its own error, so a caller can
// still tell a network failure from a bad reply.
template <class T>
Expected<T, SyncApiError> checked(Expected<T, SyncApiError> reply, bool (*consistent)(const T&)) {
  if (reply && !consistent(*reply)) return SyncApiError(Kind::InvalidResponse);
  return reply;
}

}  // namespace

Expected<SyncStatusResponse, SyncApiError> request_sync_status(const SyncApiClient& client,
                                                               std::optional<std::string_view> device_id,
                                                               std::stop_token stop) {
  return client.send_request<SyncStatusResponse>(net::HttpMethod::Get,
                                                 with_device_query(client.url("/status"), device_id),
                                                 std::nullopt, stop);
}

Expected<SyncStatusResponse, SyncApiError> fetch_sync_status(const SyncApiClient& client,
                                                             std::optional<std::string_view> device_id,
                                                             std::stop_token stop) {
  return checked(request_sync_status(client, device_id, stop), &status_is_consistent);
}

Expected<SyncStatusResponse, SyncApiError> fetch_sync_status_unsigned(const SyncApiClient& client,
                                                                      std::stop_token stop) {
  // The unsigned copy is a temporary, which is enough because the call blocks until the reply is
  // read.
  return fetch_sync_status(client.without_identity(), std::nullopt, stop);
}

Expected<PullResponse, SyncApiError> pull_changes(const SyncApiClient& client, const PullRequest& request,
                                                  std::stop_token stop) {
  return client.send_request<PullResponse>(net::HttpMethod::Post, client.url("/pull"), json::to_text(request), stop);
}

Expected<std::vector<DeviceSummary>, SyncApiError> list_devices(const SyncApiClient& client,
                                                                std::string_view device_id, std::stop_token stop) {
  auto list = client.send_request<DeviceListResponse>(
      net::HttpMethod::Get, with_device_query(client.url("/devices"), device_id), std::nullopt, stop);
  if (!list) return std::move(list).error();
  // One failed check refuses the whole list, so a caller never works with part of it.
  if (!device_list_is_consistent(*list, device_id)) return SyncApiError(Kind::InvalidResponse);
  return std::move(list->devices);
}

Expected<DeviceRevocationResponse, SyncApiError> revoke_device(const SyncApiClient& client,
                                                               std::string_view device_id,
                                                               const DeviceRevocationRequest& request,
                                                               std::stop_token stop) {
  // An id that is not a UUID could name another path once in the URL ("../data").
  if (!is_uuid_text(device_id)) return SyncApiError(Kind::InvalidResponse);
  auto reply = client.send_request<DeviceRevocationResponse>(
      net::HttpMethod::Delete, client.url("/devices/" + net::percent_encode_path_segment(device_id)),
      json::to_text(request), stop);
  // The check gets the id and the key epoch that were sent, to hold the reply against this very
  // revocation. Unlike the refusal above, this InvalidResponse comes after the service answered
  // with success, so it does not prove that the device is still registered.
  if (reply && !revocation_is_consistent(*reply, device_id, request.new_key_epoch)) {
    return SyncApiError(Kind::InvalidResponse);
  }
  return reply;
}

Expected<void, SyncApiError> delete_cloud_data(const SyncApiClient& client, std::stop_token stop) {
  auto reply = client.send_request<DeleteCloudDataResponse>(net::HttpMethod::Delete, client.url("/data"),
                                                            std::nullopt, stop);
  if (!reply) return std::move(reply).error();
  // A 2xx status alone does not count as erased: protocol 1 with "deleted" false still fails here.
  if (reply->protocol_version != 1 || !reply->deleted) return SyncApiError(Kind::InvalidResponse);
  return {};
}

}  // namespace orlix::sync::api
