/*
 * Tests decoded replies of the sync service for contradictions between their fields, without
 * changing them or logging why one fails. The device list check builds on the check of a single
 * device and adds the rules that need the whole list: uniqueness and one current device.
 */
#include "sync/reply_checks.h"

#include <set>
#include <string>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/sync/document_checks.h"

namespace orlix::sync::api {
namespace {

constexpr std::size_t kMaxDevices = 100;

// Not blank, and at most `max_chars` characters counted untrimmed.
bool fits(std::string_view text, std::size_t max_chars) {
  // first_chars returns the leading part of the text, so an equal size means nothing was cut off.
  // Eighty characters of two bytes each are 160 bytes and still fit a limit of 80.
  return !text::is_blank(text) && text::utf8::first_chars(text, max_chars).size() == text.size();
}

}  // namespace

bool status_is_consistent(const SyncStatusResponse& s) {
  if (s.protocol_version != 1) return false;
  // With a realm only the epoch is tested here; without one, any epoch but 0 or either rotation
  // flag contradicts the reply.
  if (s.realm_exists ? s.key_epoch < 1 : (s.key_epoch != 0 || s.rotation_pending || s.rotation_owned_by_device)) {
    return false;
  }
  if (s.latest_cursor < 0 || s.ack_cursor < 0 || s.ack_cursor > s.latest_cursor) return false;
  if (s.rotation_owned_by_device && !s.rotation_pending) return false;
  return !((s.device_revoked || s.device_requires_recovery) && !s.device_registered);
}

bool valid_device_summary(const DeviceSummary& d, std::optional<std::int64_t> latest_cursor) {
  return is_uuid_text(d.device_id) && fits(d.display_name, 80) && fits(d.app_version, 32) &&
         d.schema_version == 1 && d.ack_cursor >= 0 && (!latest_cursor || d.ack_cursor <= *latest_cursor) &&
         !(d.is_current && d.revoked_at);
}

bool device_list_is_consistent(const DeviceListResponse& list, std::string_view asked_for) {
  if (list.devices.size() > kMaxDevices || list.protocol_version != 1 || list.devices.empty()) return false;
  std::set<std::string_view> ids;
  const DeviceSummary* current = nullptr;
  for (const DeviceSummary& device : list.devices) {
    // The set holds views into `list`, which outlives it; a failed insert means the id was already
    // seen.
    if (!valid_device_summary(device) || !ids.insert(device.device_id).second) return false;
    if (device.is_current) {
      if (current != nullptr) return false;
      current = &device;
    }
  }
  return current != nullptr && current->device_id == asked_for;
}

bool revocation_is_consistent(const DeviceRevocationResponse& reply, std::string_view revoked_id,
                              std::uint32_t new_key_epoch) {
  return reply.protocol_version == 1 && reply.device_id == revoked_id && reply.key_epoch == new_key_epoch &&
         reply.rotation_pending;
}

}  // namespace orlix::sync::api
