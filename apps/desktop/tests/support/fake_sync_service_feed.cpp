// The change feed of the fake sync service: POST /pull pages it, POST /ack records how far a device read.
#include <algorithm>

#include "orlix/json/convert.h"
#include "support/fake_sync_service.h"
#include "support/fake_sync_service_replies.h"

namespace orlix::testing {

using fake_sync::json_reply;
using fake_sync::refusal;
using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

// Pages of at most the limit asked for and 100 changes, and of at most 24 MiB of ciphertext unless one change
// alone is larger.
TestHttpReply FakeSyncService::pull(const RecordedHttpRequest& request, const std::string& account,
                                    const std::string& signer) {
  constexpr std::size_t kMaxChanges = 100;
  constexpr std::uint64_t kMaxCiphertextBytes = 25'165'824;
  auto asked = json::from_text<sync::PullRequest>(request.body);
  if (!asked) return refusal(400, "invalid_request");
  const std::size_t limit = std::min<std::size_t>(asked->limit, kMaxChanges);
  std::lock_guard lock(mutex_);
  const Realm& realm = realms_[account];
  if (auto device = realm.devices.find(signer);
      device != realm.devices.end() && realm.requires_recovery(device->second)) {
    return refusal(403, "sync_recovery_required");
  }
  sync::PullResponse page{1, {}, asked->after_cursor, false};
  std::uint64_t bytes = 0;
  for (auto next = realm.feed.upper_bound(asked->after_cursor); next != realm.feed.end(); ++next) {
    const sync::CursorEnvelope& change = next->second;
    const std::uint64_t size = change.envelope.payload.ciphertext.size();
    if (page.changes.size() == limit || (!page.changes.empty() && bytes + size > kMaxCiphertextBytes)) {
      page.has_more = true;
      break;
    }
    page.changes.push_back(change);
    page.next_cursor = change.cursor;
    bytes += size;
  }
  return json_reply(200, json::to_text(page));
}

// Keeps the larger of the device's acknowledged cursor and the one sent, and answers with it.
TestHttpReply FakeSyncService::ack(const RecordedHttpRequest& request, const std::string& account,
                                   const std::string& signer) {
  auto asked = json::from_text<sync::SyncAckRequest>(request.body);
  if (!asked || asked->protocol_version != 1 || asked->cursor < 0) return refusal(400, "invalid_request");
  if (asked->device_id != signer) return refusal(403, "sync_device_forbidden");
  std::lock_guard lock(mutex_);
  Realm& realm = realms_[account];
  Device& device = realm.devices[signer];
  if (realm.requires_recovery(device)) return refusal(403, "sync_recovery_required");
  device.ack_cursor = std::max(device.ack_cursor, asked->cursor);
  return json_reply(200, json::to_text(sync::SyncAckResponse{1, device.ack_cursor}));
}

}  // namespace orlix::testing
