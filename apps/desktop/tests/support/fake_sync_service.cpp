/*
 * Answers the sync protocol over a local HTTP server with in-memory realms, one per account, so
 * that tests can run a client against it. A request enters handle(), which applies what a test
 * scripted, held or cut; otherwise answer() has authenticate() name the account and the signing
 * device, then picks the endpoint by method and route. Realms, scripts, holds and cuts share
 * mutex_, which each step takes for itself and releases before the next, so these functions must
 * not be called with it held. Key epochs tie the endpoints together: registration starts a realm
 * at 1, revocation raises the epoch and opens a rotation, and finalizing closes it.
 */
#include "support/fake_sync_service.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "orlix/core/base64.h"
#include "orlix/json/convert.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/push_response.h"
#include "orlix/sync/realm_records.h"
#include "orlix/sync/url_base64.h"
#include "support/fake_sync_service_replies.h"

namespace orlix::testing {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

constexpr std::string_view kPrefix = "/api/v1/sync";
// The window is inclusive on both sides: with the clock at 1000, timestamps 700 to 1300 pass,
// while 699 and 1301 are refused.
constexpr std::int64_t kClockSkewSeconds = 300;

using fake_sync::json_reply;
using fake_sync::refusal;

// The "sub" claim of a bearer token, read without checking its signature.
std::optional<std::string> bearer_subject(const RecordedHttpRequest& request) {
  auto header = net::find_header(request.headers, "Authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  const std::string_view token = header->substr(7);
  // For "h.p.s" the dots are at 1 and 3, so the payload is substr(2, 1), "p". Without any dot,
  // `first + 1` wraps to 0 and the second search is still well defined; the npos test below then
  // rejects the token.
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  auto payload = base64::decode_url(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto claims = json::parse_value(std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size()));
  if (!claims || !claims->is_object() || !claims->contains("sub") || !(*claims)["sub"].is_string()) {
    return std::nullopt;
  }
  return (*claims)["sub"].get<std::string>();
}

// True when the text decodes to exactly 64 bytes that sign this request under the device's stored
// public key. The signed message is rebuilt from the method, target, timestamp, nonce and body as
// received, so a change to any one of them makes the check fail.
bool verify_signature(const FakeSyncService::Device& device, const RecordedHttpRequest& request,
                      std::uint64_t timestamp, std::string_view nonce, std::string_view signature_text) {
  // One byte more than a signature, so that a 65-byte value has room to decode and is then turned
  // away by its length instead of being taken for 64 bytes.
  std::array<std::uint8_t, 65> signature{};
  auto length = sync::decode_url_base64(signature_text, signature);
  if (!length || *length != 64) return false;
  const auto message = sync::device_auth::canonical_request(
      request.method, request.target, timestamp, nonce,
      std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size()));
  // libsodium returns 0 for a valid signature and -1 otherwise, hence the comparison.
  return crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                             device.public_key.data()) == 0;
}

// Filled by position, so the order must follow the fields of DeviceSummary. Both times ahead of
// `revoked_at` take `at`, the moment of the reply, because the device's own data supplies none for
// them.
sync::DeviceSummary summary_of(const FakeSyncService::Device& device, bool current, time::Timestamp at) {
  return {device.device_id, device.display_name, device.platform, device.app_version, 1, at, at,
          device.revoked_at, device.ack_cursor, current};
}

// Looks at the start of the query only, so the parameter must come first; the value is returned as
// sent, without percent-decoding. For "deviceId=d1&x=2" the key is 9 long and '&' is at 11, which
// gives 2 characters, "d1". With no '&' the count becomes huge and substr stops at the end of the
// query.
std::optional<std::string> query_value(const RecordedHttpRequest& request, std::string_view name) {
  const std::string key = std::string(name) + "=";
  if (!request.query.starts_with(key)) return std::nullopt;
  return request.query.substr(key.size(), request.query.find('&') - key.size());
}

}  // namespace

FakeSyncService::FakeSyncService(const time::Clock& clock) : clock_(clock) {
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    // One pattern for each depth from one to five segments below the prefix. They all lead to
    // handle(), and answer() relies on the prefix being there when it cuts it off. An endpoint
    // with a deeper path needs another pattern here.
    for (const char* pattern : {"/api/v1/sync/*", "/api/v1/sync/*/*", "/api/v1/sync/*/*/*", "/api/v1/sync/*/*/*/*",
                                "/api/v1/sync/*/*/*/*/*"}) {
      server_.route_pattern(method, pattern, [this](const RecordedHttpRequest& r) { return handle(r); });
    }
  }
}

std::string FakeSyncService::base_url() const { return server_.url(""); }

void FakeSyncService::add_device(const std::string& account, Device device) {
  std::lock_guard lock(mutex_);
  // std::move is only a cast, so the id is still intact when it is used as the key; the move
  // happens in the assignment afterwards. A device already stored under that id is replaced as a
  // whole, including its public key.
  realms_[account].devices[device.device_id] = std::move(device);
}

// Leaves the devices and any open rotation as they are. Raising the epoch therefore makes each
// unrevoked device with a lower recorded epoch need recovery, and push() then refuses items that
// carry the old one.
void FakeSyncService::set_key_epoch(const std::string& account, std::uint32_t key_epoch,
                                    std::string key_commitment) {
  std::lock_guard lock(mutex_);
  realms_[account].key_epoch = key_epoch;
  realms_[account].key_commitment = std::move(key_commitment);
}

// Goes straight to record(), without the epoch and revision checks of push(), so a test can put
// any envelope into the feed.
void FakeSyncService::append_change(const std::string& account, sync::SyncEnvelope envelope) {
  std::lock_guard lock(mutex_);
  realms_[account].record(std::move(envelope));
}

// Gives the change the next cursor and keeps a single feed entry per object, its newest. With A at
// 1 and B at 2, a new change of A takes cursor 3 and entry 1 goes, leaving B at 2 and A at 3.
// `cursors` must name the feed key of each object, as change_of() looks it up with at(). The
// caller holds mutex_.
std::int64_t FakeSyncService::Realm::record(sync::SyncEnvelope envelope) {
  const std::int64_t cursor = ++latest_cursor;
  // The object id is copied into the map here, before the envelope is moved into the feed below.
  auto [known, added] = cursors.try_emplace(envelope.header.object_id, cursor);
  if (!added) {
    feed.erase(known->second);
    known->second = cursor;
  }
  feed.emplace(cursor, sync::CursorEnvelope{cursor, std::move(envelope)});
  return cursor;
}

// Null for an object without a change. The pointer aims into the feed, and record() erases that
// entry when the same object changes again, so use it before then and under mutex_.
const sync::CursorEnvelope* FakeSyncService::Realm::change_of(const std::string& object_id) const {
  auto known = cursors.find(object_id);
  return known == cursors.end() ? nullptr : &feed.at(known->second);
}

// A device without a recorded key epoch never needs recovery, nor does a revoked one. After a
// revocation moves the realm from 1 to 2, a device registered at 1 does, until it registers again
// with 2.
bool FakeSyncService::Realm::requires_recovery(const Device& device) const {
  return !device.revoked_at && device.key_epoch && *device.key_epoch < key_epoch;
}

std::vector<sync::CursorEnvelope> FakeSyncService::feed(const std::string& account) const {
  std::lock_guard lock(mutex_);
  std::vector<sync::CursorEnvelope> changes;
  auto realm = realms_.find(account);
  if (realm == realms_.end()) return changes;
  changes.reserve(realm->second.feed.size());
  for (const auto& [cursor, change] : realm->second.feed) changes.push_back(change);
  return changes;
}

// `path` is given without the prefix: "/push" is queued for "/api/v1/sync/push". It must equal the
// request's path exactly, and replies for the same method and path are handed out in the order
// they were added.
void FakeSyncService::script(const std::string& method, const std::string& path, TestHttpReply reply) {
  std::lock_guard lock(mutex_);
  scripted_[{method, std::string(kPrefix) + path}].push_back(std::move(reply));
}

// Lets `answered_first` requests through and stops the later ones before they are handled, so the
// realm is still unchanged while they wait. With 2, the third request is the first to wait. A new
// hold on the same method and path replaces the earlier one.
net::testing::TestGate& FakeSyncService::hold(const std::string& method, const std::string& path,
                                              std::size_t answered_first) {
  auto& gate = server_.make_gate();
  std::lock_guard lock(mutex_);
  holds_[{method, std::string(kPrefix) + path}] = Hold{&gate, answered_first};
  return gate;
}

// A request that is already waiting took its own pointer to the gate in handle(), so erasing the
// hold does not release it.
void FakeSyncService::stop_holding(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  holds_.erase({method, std::string(kPrefix) + path});
}

// Like hold(), but the request is handled first and only its reply waits: the realm has already
// changed while the client still knows nothing of it.
net::testing::TestGate& FakeSyncService::hold_reply(const std::string& method, const std::string& path,
                                                    std::size_t answered_first) {
  auto& gate = server_.make_gate();
  std::lock_guard lock(mutex_);
  holds_[{method, std::string(kPrefix) + path}] = Hold{&gate, answered_first, /*after_handling=*/true};
  return gate;
}

void FakeSyncService::cut_replies(const std::string& method, const std::string& path, std::size_t count) {
  std::lock_guard lock(mutex_);
  cut_replies_[{method, std::string(kPrefix) + path}] = count;
}

// Declares `declared` bytes, sends half of them as '{' and drops the connection: for 100 the
// client gets 50. This handler does not call handle(), so a request it serves changes no realm and
// uses up no script, hold or cut.
void FakeSyncService::drop_mid_body(const std::string& method, const std::string& path, std::uint64_t declared) {
  server_.stream_sized(method, std::string(kPrefix) + path, {.status = 200}, declared,
                       [declared](const RecordedHttpRequest&, net::testing::TestChunkWriter& out) {
                         out.write(std::string(declared / 2, '{'));
                         out.drop();
                       });
}

// Compares raw bytes of targets, bodies and header values, so a needle that travelled in an
// encoded form such as base64 does not match.
bool FakeSyncService::plaintexts_never_seen(const std::vector<std::string>& needles) const {
  for (const auto& request : requests()) {
    for (const auto& needle : needles) {
      if (request.target.find(needle) != std::string::npos || request.body.find(needle) != std::string::npos) {
        return false;
      }
      for (const auto& header : request.headers) {
        if (header.value.find(needle) != std::string::npos) return false;
      }
    }
  }
  return true;
}

std::optional<FakeSyncService::Device> FakeSyncService::device(const std::string& account,
                                                               const std::string& device_id) const {
  std::lock_guard lock(mutex_);
  auto realm = realms_.find(account);
  if (realm == realms_.end()) return std::nullopt;
  auto found = realm->second.devices.find(device_id);
  if (found == realm->second.devices.end()) return std::nullopt;
  return found->second;
}

std::uint32_t FakeSyncService::key_epoch(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto realm = realms_.find(account);
  return realm == realms_.end() ? 0 : realm->second.key_epoch;
}

bool FakeSyncService::rotation_pending(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto realm = realms_.find(account);
  return realm != realms_.end() && realm->second.rotation_owner.has_value();
}

std::string FakeSyncService::key_commitment(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto realm = realms_.find(account);
  return realm == realms_.end() ? std::string() : realm->second.key_commitment;
}

// Decides under the lock what happens to the request, then waits and answers without it. A
// scripted reply returns at once, before any gate, authentication or cut, though the request still
// uses up one of a hold's free passes.
TestHttpReply FakeSyncService::handle(const RecordedHttpRequest& request) {
  net::testing::TestGate* gate = nullptr;
  bool gate_after_handling = false;
  bool cut = false;
  {
    std::lock_guard lock(mutex_);
    const std::pair key{request.method, request.path};
    if (auto held = holds_.find(key); held != holds_.end()) {
      if (held->second.passes_left == 0) {
        gate = held->second.gate;
        gate_after_handling = held->second.after_handling;
      } else {
        --held->second.passes_left;
      }
    }
    if (auto queued = scripted_.find(key); queued != scripted_.end() && !queued->second.empty()) {
      TestHttpReply reply = std::move(queued->second.front());
      queued->second.pop_front();
      return reply;
    }
    if (auto cuts = cut_replies_.find(key); cuts != cut_replies_.end() && cuts->second > 0) {
      --cuts->second;
      cut = true;
    }
  }
  // The lock must be free by now: a wait under mutex_ would block the other requests and also the
  // test's own calls, such as stop_holding() or feed().
  if (gate != nullptr && !gate_after_handling) gate->wait();
  TestHttpReply reply = answer(request);
  if (gate != nullptr && gate_after_handling) gate->wait();
  // The request has taken full effect by now; only this copy of the reply is shortened, for
  // example from 11 bytes to 5. push() and revoke() remember the whole reply, so a retry can still
  // receive it.
  if (cut) reply.body.resize(reply.body.size() / 2);
  return reply;
}

TestHttpReply FakeSyncService::answer(const RecordedHttpRequest& request) {
  const std::string_view route = std::string_view(request.path).substr(kPrefix.size());
  const bool is_status = request.method == "GET" && route == "/status";
  const bool is_registration = request.method == "POST" && route == "/devices";
  std::optional<std::array<std::uint8_t, 32>> first_key;
  // A device registering for the first time is not known yet, so its request is checked against
  // the key in its own body. Unless that decodes to exactly 32 bytes, `first_key` stays empty and
  // an unknown device is refused as unregistered.
  if (is_registration) {
    if (auto asked = json::from_text<sync::DeviceRegistrationRequest>(request.body)) {
      std::array<std::uint8_t, 33> key{};
      if (auto length = sync::decode_url_base64(asked->auth_public_key, key); length && *length == 32) {
        first_key.emplace();
        std::copy_n(key.begin(), 32, first_key->begin());
      }
    }
  }
  std::string account;
  std::optional<std::string> signer;
  // Every route but GET /status requires a signature, so past the status line `signer` is set and
  // can be dereferenced. A new route that allows unsigned requests has to come before that point
  // too.
  if (auto refused = authenticate(request, !is_status, account, signer, first_key)) return *refused;
  if (is_status) return status(request, account, signer);
  if (request.method == "GET" && route == "/devices") return devices(request, account, *signer);
  if (request.method == "DELETE" && route.starts_with("/devices/")) {
    return revoke(request, account, *signer, std::string(route.substr(9)));
  }
  if (request.method == "DELETE" && route == "/data") {
    std::lock_guard lock(mutex_);
    // Takes the devices, feed, nonces and remembered replies with it. The caller's own device is
    // gone as well and has to register again, which starts the realm afresh at key epoch 1.
    realms_.erase(account);
    return json_reply(200, R"({"protocolVersion":1,"deleted":true})");
  }
  if (request.method == "POST" && route == "/push") return push(request, account);
  if (request.method == "POST" && route == "/pull") return pull(request, account, *signer);
  if (request.method == "POST" && route == "/ack") return ack(request, account, *signer);
  if (is_registration) return register_device(request, account, *signer);
  if (request.method == "POST" && route == "/key-rotation/finalize") return finalize_rotation(request, account, *signer);
  if (route.starts_with("/assets/")) return assets(request, account, *signer);
  return refusal(404, "not_found");
}

// Returns the refusal, or nullopt when the request may go on; `account` is then set, and `signer`
// too if it was signed. An unsigned request passes only where no signature is required and none of
// the four device headers is present; sending just some of them is refused even for status.
std::optional<TestHttpReply> FakeSyncService::authenticate(const RecordedHttpRequest& request,
                                                           bool signature_required, std::string& account,
                                                           std::optional<std::string>& signer,
                                                           const std::optional<std::array<std::uint8_t, 32>>& first_key) {
  auto subject = bearer_subject(request);
  if (!subject) return refusal(401, "unauthorized");
  account = *subject;
  if (net::find_header(request.headers, "X-Orlix-Sync-Protocol") != "1") return refusal(400, "unsupported_protocol");
  const auto device_id = net::find_header(request.headers, "x-orlix-device-id");
  const auto timestamp_text = net::find_header(request.headers, "x-orlix-device-timestamp");
  const auto nonce = net::find_header(request.headers, "x-orlix-device-nonce");
  const auto signature = net::find_header(request.headers, "x-orlix-device-signature");
  if (!device_id && !timestamp_text && !nonce && !signature && !signature_required) return std::nullopt;
  if (!device_id || !timestamp_text || !nonce || !signature) return refusal(403, "sync_signature_invalid");

  std::lock_guard lock(mutex_);
  // This creates the account's entry if there is none, with key epoch 0 until a device registers.
  // That is why status() judges whether a realm exists by its epoch and not by its presence in the
  // map.
  Realm& realm = realms_[account];
  auto device = realm.devices.find(std::string(*device_id));
  Device first_registration{.device_id = std::string(*device_id)};
  const Device* known = device != realm.devices.end() ? &device->second : nullptr;
  // The key from the body counts only for an unknown id. A registered device must sign with its
  // stored key, so registering again under the same id with another key does not get through.
  if (known == nullptr && first_key) {
    first_registration.public_key = *first_key;
    known = &first_registration;
  }
  if (known == nullptr) return refusal(403, "sync_device_unregistered");
  if (known->revoked_at) return refusal(403, "sync_device_revoked");
  std::int64_t timestamp = 0;
  if (std::from_chars(timestamp_text->data(), timestamp_text->data() + timestamp_text->size(), timestamp).ec !=
      std::errc()) {
    return refusal(403, "sync_signature_invalid");
  }
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch()).count();
  // The order matters: the nonce is inserted last, so a request with a stale time or a bad
  // signature does not use it up. Once inserted, the same nonce from the same device is refused as
  // a replay, even if the endpoint later turns the first request down.
  if (timestamp < now - kClockSkewSeconds || timestamp > now + kClockSkewSeconds ||
      !verify_signature(*known, request, static_cast<std::uint64_t>(timestamp), *nonce, *signature) ||
      !realm.nonces[known->device_id].insert(std::string(*nonce)).second) {
    return refusal(403, "sync_signature_invalid");
  }
  signer = known->device_id;
  return std::nullopt;
}

TestHttpReply FakeSyncService::status(const RecordedHttpRequest& request, const std::string& account,
                                      const std::optional<std::string>& signer) {
  std::lock_guard lock(mutex_);
  const Realm& realm = realms_[account];
  // A signed request is answered for its signer, whatever the query says; `deviceId` counts only
  // for an unsigned one.
  const std::optional<std::string> asked = signer ? signer : query_value(request, "deviceId");
  const Device* device = nullptr;
  if (asked) {
    if (auto found = realm.devices.find(*asked); found != realm.devices.end()) device = &found->second;
  }
  const std::int64_t latest = realm.latest_cursor;
  // The ack cursor is capped at the latest cursor: an ack of 7 in a realm at 5 is reported as 5.
  // Testing `asked` before comparing it with the rotation owner matters because two empty
  // optionals compare equal, which would report a rotation as owned by nobody's device.
  sync::SyncStatusResponse status{
      .protocol_version = 1,
      .available = true,
      .device_registered = device != nullptr,
      .device_revoked = device != nullptr && device->revoked_at.has_value(),
      .device_requires_recovery = device != nullptr && realm.requires_recovery(*device),
      .realm_exists = realm.key_epoch > 0,
      .key_epoch = realm.key_epoch,
      .rotation_pending = realm.key_epoch > 0 && realm.rotation_owner.has_value(),
      .rotation_owned_by_device = realm.key_epoch > 0 && asked && realm.rotation_owner == asked,
      .latest_cursor = latest,
      .ack_cursor = device != nullptr ? std::min(device->ack_cursor, latest) : 0,
  };
  return json_reply(200, json::to_text(status));
}

TestHttpReply FakeSyncService::devices(const RecordedHttpRequest& request, const std::string& account,
                                       const std::string& signer) {
  // A missing `deviceId` yields nullopt, which differs from any signer, so it is refused in the
  // same way as another device's id.
  if (query_value(request, "deviceId") != signer) return refusal(403, "sync_device_forbidden");
  std::lock_guard lock(mutex_);
  sync::DeviceListResponse list{1, {}};
  for (const auto& [id, device] : realms_[account].devices) {
    list.devices.push_back(summary_of(device, id == signer, clock_.now()));
  }
  return json_reply(200, json::to_text(list));
}

TestHttpReply FakeSyncService::revoke(const RecordedHttpRequest& request, const std::string& account,
                                      const std::string& signer, const std::string& revoked_id) {
  auto asked = json::from_text<sync::DeviceRevocationRequest>(request.body);
  if (!asked) return refusal(400, "invalid_request");
  std::lock_guard lock(mutex_);
  Realm& realm = realms_[account];
  // Must precede the checks below: after a successful revocation the rotation is pending and the
  // epoch already raised, so a repeat of the same request would otherwise get 409. Only an
  // identical body gets the earlier reply.
  if (auto earlier = realm.revocations.find(revoked_id);
      earlier != realm.revocations.end() && earlier->second.first == request.body) {
    return earlier->second.second;
  }
  if (revoked_id == signer || asked->current_device_id != signer) return refusal(409, "sync_cannot_revoke_self");
  auto target = realm.devices.find(revoked_id);
  if (target == realm.devices.end()) return refusal(404, "sync_device_not_found");
  if (realm.rotation_owner) return refusal(409, "sync_rotation_pending");
  if (asked->new_key_epoch != realm.key_epoch + 1) return refusal(409, "sync_key_epoch_mismatch");
  // The entry stays, marked as revoked, so that authenticate() can answer "sync_device_revoked"
  // rather than "unregistered". From epoch 1 the realm goes to 2 at once, while `key_commitment`
  // keeps its old value until finalize_rotation() replaces it.
  target->second.revoked_at = clock_.now();
  realm.key_epoch = asked->new_key_epoch;
  realm.rotation_owner = signer;
  realm.rotation_commitment = asked->new_key_commitment;
  TestHttpReply reply = json_reply(
      200, json::to_text(sync::DeviceRevocationResponse{1, revoked_id, clock_.now(), asked->new_key_epoch, true}));
  realm.revocations[revoked_id] = {request.body, reply};
  return reply;
}

TestHttpReply FakeSyncService::push(const RecordedHttpRequest& request, const std::string& account) {
  auto asked = json::from_text<sync::PushRequest>(request.body);
  if (!asked) return refusal(400, "invalid_request");
  std::lock_guard lock(mutex_);
  Realm& realm = realms_[account];
  // Looked up before the epoch check, so a retry of an applied push still gets its first reply
  // after the key has changed. The same key with a different body is a conflict.
  if (auto earlier = realm.pushes.find(asked->idempotency_key); earlier != realm.pushes.end()) {
    return earlier->second.first == request.body ? earlier->second.second : refusal(409, "sync_idempotency_conflict");
  }
  // Checks the whole batch before storing anything, so one item with a wrong epoch leaves the
  // realm untouched. Such a refusal is not remembered, and its idempotency key stays free.
  for (const auto& item : asked->items) {
    if (item.header.key_epoch != realm.key_epoch) return refusal(409, "sync_key_epoch_mismatch");
  }
  sync::PushResponse reply{1, {}, 0};
  for (auto& item : asked->items) {
    const std::string object_id = item.header.object_id;
    // Read afresh for each item, so a later item builds on an earlier one in the same batch: base
    // 0 to revision 1, then base 1 to revision 2, are both applied.
    const sync::CursorEnvelope* stored = realm.change_of(object_id);
    const std::uint64_t stored_revision = stored == nullptr ? 0 : stored->envelope.header.revision;
    // With revision 3 stored, a push of revision 3 with the same hash is already applied, base 3
    // with revision 4 is applied, and base 2 with revision 3 and another hash is a conflict. An
    // unknown object counts as revision 0, so its first push needs base 0.
    if (stored != nullptr && stored_revision == item.header.revision &&
        stored->envelope.payload.ciphertext_sha256 == item.payload.ciphertext_sha256) {
      reply.results.emplace_back(sync::PushAlreadyApplied{object_id, stored->cursor});
    } else if (item.header.base_revision == stored_revision && item.header.revision > stored_revision) {
      reply.results.emplace_back(sync::PushApplied{object_id, realm.record(std::move(item))});
    } else {
      const std::int64_t cursor = stored == nullptr ? 0 : stored->cursor;
      reply.results.emplace_back(sync::PushConflict{object_id, stored_revision, cursor});
    }
  }
  reply.latest_cursor = realm.latest_cursor;
  TestHttpReply answer = json_reply(200, json::to_text(reply));
  realm.pushes[asked->idempotency_key] = {request.body, answer};
  return answer;
}

TestHttpReply FakeSyncService::register_device(const RecordedHttpRequest& request, const std::string& account,
                                              const std::string& signer) {
  auto asked = json::from_text<sync::DeviceRegistrationRequest>(request.body);
  if (!asked) return refusal(400, "invalid_request");
  if (asked->device_id != signer) return refusal(403, "sync_device_forbidden");
  std::lock_guard lock(mutex_);
  Realm& realm = realms_[account];
  if (realm.key_epoch == 0) {
    if (asked->key_epoch != 1) return refusal(409, "sync_recovery_code_mismatch");
    realm.key_epoch = 1;
    realm.key_commitment = asked->key_commitment;
  } else {
    // While a rotation is open, both the old and the new commitment are accepted, but each only
    // with the already raised epoch.
    const bool current_key = asked->key_commitment == realm.key_commitment;
    const bool rotation_key = realm.rotation_owner && asked->key_commitment == realm.rotation_commitment;
    if (asked->key_epoch != realm.key_epoch || !(current_key || rotation_key)) {
      return refusal(409, "sync_recovery_code_mismatch");
    }
  }
  auto [entry, created] = realm.devices.try_emplace(signer);
  Device& device = entry->second;
  // The public key is set only on creation and comes from the body whose key authenticate() used
  // for a new device. Registering again updates the name, platform, version and key epoch below,
  // and the last of these ends the need for recovery.
  if (created) {
    device.device_id = signer;
    std::array<std::uint8_t, 33> key{};
    (void)sync::decode_url_base64(asked->auth_public_key, key);
    std::copy_n(key.begin(), 32, device.public_key.begin());
  }
  device.display_name = asked->display_name;
  device.platform = asked->platform;
  device.app_version = asked->app_version;
  device.key_epoch = asked->key_epoch;
  const auto latest = realm.latest_cursor;
  return json_reply(200, json::to_text(sync::DeviceRegistrationResponse{summary_of(device, true, clock_.now()), latest,
                                                                        realm.key_epoch}));
}

// Only the device that started the rotation may end it. The new commitment replaces the old one,
// which stops being accepted for registration; the epoch stays, as revoke() has already raised it.
// With the owner cleared, a second call is refused with 403 and another device can be revoked.
TestHttpReply FakeSyncService::finalize_rotation(const RecordedHttpRequest& request, const std::string& account,
                                                 const std::string& signer) {
  auto asked = json::from_text<sync::FinalizeKeyRotationRequest>(request.body);
  if (!asked) return refusal(400, "invalid_request");
  std::lock_guard lock(mutex_);
  Realm& realm = realms_[account];
  if (realm.rotation_owner != signer || asked->current_device_id != signer) {
    return refusal(403, "sync_device_forbidden");
  }
  if (asked->key_epoch != realm.key_epoch) return refusal(409, "sync_key_epoch_mismatch");
  realm.key_commitment = realm.rotation_commitment;
  realm.rotation_owner.reset();
  realm.rotation_commitment.clear();
  return json_reply(200, json::to_text(sync::FinalizeKeyRotationResponse{1, realm.key_epoch, false}));
}

}  // namespace orlix::testing
