// The encrypted-sync service as the tests meet it: a real HTTP server on 127.0.0.1 that speaks the sync
// protocol under "/api/v1/sync" for any number of accounts, shared by every sync test and grown with the
// protocol. Its rules:
//   - The account is the "sub" claim of the bearer token, read without checking the signature; no token or
//     no "sub" gives 401 {"error":"unauthorized"}. "X-Orlix-Sync-Protocol: 1" is required, else 400.
//   - Every request but GET /status carries the four device headers of a registered device; the Ed25519
//     signature is checked against the device's public key over the exact target and body received, the
//     timestamp must be within 300 s of the clock the test gives, the nonce unused by that device. A failed
//     check gives 403 {"error":"sync_signature_invalid"}, an unknown device 403 sync_device_unregistered, a
//     revoked one 403 sync_device_revoked. GET /status checks a signature only when one is sent.
//   - GET /status answers flags that pass the client's checks: the realm and its key epoch, the pending
//     rotation and whether the asking device owns it, the device's registration, revocation and ack cursor;
//     a registered device whose key epoch is below the realm's requires recovery.
//   - A device that requires recovery reads nothing: its POST /pull and POST /ack get 403
//     sync_recovery_required until it registers at the realm's epoch.
//   - POST /devices registers the signer: the first registration of an id is verified with the body's
//     authPublicKey, a known id keeps its key. Without a realm it creates one at epoch 1 with the body's
//     commitment; with one the body must name the realm's epoch and its commitment, or the pending rotation's,
//     else 409 sync_recovery_code_mismatch. The reply echoes the device as current.
//   - POST /key-rotation/finalize, by the rotation's owner only and at the realm's epoch, makes the rotation's
//     commitment the realm's, whatever epochs the stored changes carry: the owner decides when it is done
//     (a document it holds back keeps its last change at the older epoch).
//   - GET /devices lists the account's devices, only for the signer itself (its id in "?deviceId=").
//   - DELETE /devices/{id} revokes another device of the account to the epoch after the current one, when no
//     rotation is pending, and starts a rotation owned by the signer; repeating the same request gets the
//     same reply. Its own id, an unknown id, a wrong epoch or a pending rotation give 409 or 404.
//   - DELETE /data erases the account's realm: devices, feed and key epoch.
//   - POST /push takes each envelope in turn: applied (at the next cursor) when its baseRevision is the
//     object's stored revision (0 for a new object) and its revision is greater; already_applied when it is
//     the stored revision with the same ciphertextSha256; otherwise a conflict naming the stored revision. An
//     envelope at another key epoch refuses the whole request with 409 sync_key_epoch_mismatch. A repeated
//     idempotency key replays the stored reply; with another body it is 409 sync_idempotency_conflict.
//   - The feed keeps only each object's latest change; cursors keep rising. POST /pull pages it after the
//     cursor asked for, at most 100 changes and 24 MiB of ciphertext a page. POST /ack keeps the larger of the
//     device's acknowledged cursor and the one sent, and answers with it.
// Tests seed accounts and devices, script the next replies of a route (which then skip every check), hold a
// route until a gate opens (before the request is carried out, or after it), cut or drop a reply in the middle
// of its body, and read every request received.
//   FakeSyncService sync(clock);
//   sync.add_device("user_1", {.device_id = id, .public_key = key.public_key()});
//   api::SyncApiClient client(sync.base_url(), token_for("user_1"), http, 5s, identity);
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/timestamp.h"
#include "orlix/net/testing/http_test_server.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/pull_response.h"

namespace orlix::testing {

class FakeObjectStore;

class FakeSyncService {
 public:
  struct Device {
    std::string device_id;
    std::array<std::uint8_t, 32> public_key{};
    std::string display_name = "Test device";
    sync::DevicePlatform platform = sync::DevicePlatform::Linux;
    std::string app_version = "0.1.0";
    std::optional<time::Timestamp> revoked_at;
    std::int64_t ack_cursor = 0;
    std::optional<std::uint32_t> key_epoch;  // the epoch it registered at; none: always the realm's
  };

  // `clock` is the service's "now" for signature timestamps and revocation times; it must outlive the fake.
  explicit FakeSyncService(const time::Clock& clock);

  // The backend base URL the sync client is built with ("http://127.0.0.1:<port>").
  std::string base_url() const;
  net::testing::HttpTestServer& server() { return server_; }

  // Seeding. An account's realm exists once it has a key epoch above 0.
  void add_device(const std::string& account, Device device);
  // `key_commitment` is what registrations at that epoch must name.
  void set_key_epoch(const std::string& account, std::uint32_t key_epoch, std::string key_commitment = {});
  // At the next cursor, replacing the object's earlier change.
  void append_change(const std::string& account, sync::SyncEnvelope envelope);

  // Audio assets: presigned requests address `store`, which must outlive the fake (without one the asset
  // routes answer 503); parts are `part_size` bytes (8 MiB unless set); the status says whether storage is
  // available.
  void use_object_store(FakeObjectStore* store);
  void set_asset_part_size(std::uint64_t part_size);
  void set_audio_storage_available(bool available);
  // The ids of the account's assets whose upload completed and that were not deleted.
  std::vector<std::string> completed_assets(const std::string& account) const;
  // Where the store keeps the account's completed asset.
  static std::string asset_object_path(const std::string& account, const std::string& asset_id);
  // Where the store keeps one part until the upload completes.
  static std::string asset_part_path(const std::string& account, const std::string& asset_id,
                                     std::int32_t part_number);

  // The next replies of `method` `path` (exact path, under "/api/v1/sync"), in order, before any check.
  void script(const std::string& method, const std::string& path, net::testing::TestHttpReply reply);
  // Requests of `method` `path` wait on the returned gate before they are answered, all but the first
  // `answered_first` of them from now on.
  net::testing::TestGate& hold(const std::string& method, const std::string& path, std::size_t answered_first = 0);
  // Requests of `method` `path` from now on are answered at once; those already waiting stay on their gate and
  // are carried out only once it opens (at the latest when the service ends).
  void stop_holding(const std::string& method, const std::string& path);
  // Requests of `method` `path` are carried out, and then their replies wait on the returned gate, all but the
  // first `answered_first` of them from now on: the service has done what was asked while the device still
  // waits (killed then, it never learns of it).
  net::testing::TestGate& hold_reply(const std::string& method, const std::string& path,
                                     std::size_t answered_first = 0);
  // The next `count` requests of `method` `path` are carried out and answered with the first half of their
  // reply's body: the device cannot read what the service did.
  void cut_replies(const std::string& method, const std::string& path, std::size_t count);
  // Requests of `method` `path` get a 200 that declares `declared` bytes and breaks off after half of them.
  void drop_mid_body(const std::string& method, const std::string& path, std::uint64_t declared);

  std::vector<net::testing::RecordedHttpRequest> requests() const { return server_.requests(); }
  // True when no request received so far held any of `needles` in its target, headers or body.
  bool plaintexts_never_seen(const std::vector<std::string>& needles) const;

  // The account's state as the service holds it.
  std::optional<Device> device(const std::string& account, const std::string& device_id) const;
  std::uint32_t key_epoch(const std::string& account) const;
  bool rotation_pending(const std::string& account) const;
  // The account's feed, oldest change first.
  std::vector<sync::CursorEnvelope> feed(const std::string& account) const;
  std::string key_commitment(const std::string& account) const;

 private:
  struct Realm {
    std::uint32_t key_epoch = 0;
    std::string key_commitment;
    std::optional<std::string> rotation_owner;
    std::string rotation_commitment;  // of the new key at `key_epoch`, while a rotation is pending
    std::map<std::string, Device> devices;
    std::map<std::int64_t, sync::CursorEnvelope> feed;  // by cursor, so a page starts by a look-up, not a scan
    std::map<std::string, std::int64_t> cursors;          // object id -> the cursor of its change in the feed
    std::int64_t latest_cursor = 0;
    std::map<std::string, std::pair<std::string, net::testing::TestHttpReply>> pushes;  // key -> body, reply

    // Appends the object's new change at the next cursor, dropping its earlier one; returns the cursor.
    std::int64_t record(sync::SyncEnvelope envelope);
    // The object's change in the feed, or nullptr.
    const sync::CursorEnvelope* change_of(const std::string& object_id) const;
    // A device registered at an epoch below the realm's (a seeded device without an epoch never is).
    bool requires_recovery(const Device& device) const;
    std::map<std::string, std::set<std::string>> nonces;  // by device
    std::map<std::string, std::pair<std::string, net::testing::TestHttpReply>> revocations;  // id -> body, reply
  };
  struct Signer {
    std::string account;
    std::string device_id;
  };

  // The holds, the scripted replies and the cut replies, around answer().
  net::testing::TestHttpReply handle(const net::testing::RecordedHttpRequest& request);
  net::testing::TestHttpReply answer(const net::testing::RecordedHttpRequest& request);
  // The account and (when signed or required) the checked signer; a reply when the request is refused.
  // `first_key` verifies the signature of a device id the realm does not know yet (a first registration).
  std::optional<net::testing::TestHttpReply> authenticate(const net::testing::RecordedHttpRequest& request,
                                                          bool signature_required, std::string& account,
                                                          std::optional<std::string>& signer,
                                                          const std::optional<std::array<std::uint8_t, 32>>& first_key);
  net::testing::TestHttpReply status(const net::testing::RecordedHttpRequest& request, const std::string& account,
                                     const std::optional<std::string>& signer);
  net::testing::TestHttpReply devices(const net::testing::RecordedHttpRequest& request,
                                      const std::string& account, const std::string& signer);
  net::testing::TestHttpReply revoke(const net::testing::RecordedHttpRequest& request, const std::string& account,
                                     const std::string& signer, const std::string& revoked_id);
  net::testing::TestHttpReply push(const net::testing::RecordedHttpRequest& request, const std::string& account);
  net::testing::TestHttpReply pull(const net::testing::RecordedHttpRequest& request, const std::string& account,
                                   const std::string& signer);
  net::testing::TestHttpReply ack(const net::testing::RecordedHttpRequest& request, const std::string& account,
                                  const std::string& signer);
  net::testing::TestHttpReply register_device(const net::testing::RecordedHttpRequest& request,
                                              const std::string& account, const std::string& signer);
  net::testing::TestHttpReply finalize_rotation(const net::testing::RecordedHttpRequest& request,
                                                const std::string& account, const std::string& signer);

  // What the service keeps of one uploaded asset.
  struct StoredAsset {
    std::uint64_t encrypted_size = 0;
    std::string ciphertext_sha256;
    std::uint64_t part_size = 0;
    std::int32_t part_count = 0;
    std::map<std::int32_t, sync::AssetCompletedPart> parts;
    bool completed = false;
  };
  // Every route under "/assets" (fake_sync_service_assets.cpp).
  net::testing::TestHttpReply assets(const net::testing::RecordedHttpRequest& request, const std::string& account,
                                     const std::string& signer);
  net::testing::TestHttpReply open_asset_upload(const net::testing::RecordedHttpRequest& request,
                                                const std::string& account, const std::string& signer);
  net::testing::TestHttpReply authorize_asset_part(const net::testing::RecordedHttpRequest& request,
                                                   const std::string& account, const std::string& signer,
                                                   const std::string& asset_id, std::int32_t part_number);
  net::testing::TestHttpReply complete_asset_part(const net::testing::RecordedHttpRequest& request,
                                                  const std::string& account, const std::string& signer,
                                                  const std::string& asset_id, std::int32_t part_number);
  net::testing::TestHttpReply complete_asset(const net::testing::RecordedHttpRequest& request,
                                             const std::string& account, const std::string& signer,
                                             const std::string& asset_id);
  net::testing::TestHttpReply asset_download(const std::string& account, const std::string& asset_id);
  net::testing::TestHttpReply delete_asset(const std::string& account, const std::string& asset_id);
  net::testing::TestHttpReply asset_status(const std::string& account);

  const time::Clock& clock_;
  mutable std::mutex mutex_;  // guards the maps and asset settings below
  std::map<std::string, Realm> realms_;
  std::map<std::pair<std::string, std::string>, StoredAsset> assets_;  // by account and asset id
  FakeObjectStore* object_store_ = nullptr;
  std::uint64_t asset_part_size_ = 8 * 1024 * 1024;
  bool audio_storage_available_ = true;
  std::map<std::pair<std::string, std::string>, std::deque<net::testing::TestHttpReply>> scripted_;
  struct Hold {
    net::testing::TestGate* gate = nullptr;
    std::size_t passes_left = 0;  // requests still answered without waiting
    bool after_handling = false;  // the request is carried out before the wait
  };
  std::map<std::pair<std::string, std::string>, Hold> holds_;
  std::map<std::pair<std::string, std::string>, std::size_t> cut_replies_;  // replies still to cut
  // Last, so that it goes first: its destructor waits for the handlers, which use the members above.
  net::testing::HttpTestServer server_;
};

}  // namespace orlix::testing
