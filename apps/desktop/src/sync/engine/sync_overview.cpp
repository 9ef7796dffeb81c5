/*
 * Assembles the sync screen's overview from three sources: the published runtime status, the
 * account's stored state and one status request to the service. The local half runs first because
 * the request needs the device id it reads, and the remote half then adds to the recovery verdict
 * rather than replacing it. Local read failures become neutral values, but flags that cannot be
 * read or that contradict each other are remembered and reported as an error code at the end. The
 * device listing is separate: it works through a locked sync context and returns its failures.
 */
#include "sync/engine/sync_overview.h"

#include <optional>
#include <string>
#include <utility>

#include "contracts/account_session.h"
#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "orlix/db/connection_pool.h"
#include "orlix/sync/document_checks.h"
#include "sync/engine/locked_sync_context.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

// The published runtime status when it belongs to this account and session; otherwise idle.
SyncRuntimeStatus runtime_of(app::SyncRuntime& runtime, const std::string& owner_key, std::uint64_t generation) {
  auto published = runtime.status().read();
  // Both must match: a status published under generation 4 reads as idle once the session is at 5,
  // even for the same account.
  if (published->account_scope != owner_key || published->session_generation != generation) return {};
  return published->status;
}

// The flags as the overview shows them: all false, and unusable, when they cannot be read.
struct OverviewFlags {
  SyncStateFlags flags;
  bool unusable = false;
};

OverviewFlags overview_flags(db::ConnectionPool& db, std::string_view scope) {
  auto flags = load_sync_flags(db, scope);
  if (!flags) return {SyncStateFlags{}, true};
  // Flags that read but contradict each other keep their values; only the verdict beside them
  // marks them as unusable.
  return {*flags, !check_sync_flags(*flags)};
}

template <class Count>
std::uint64_t count_or_zero(db::ConnectionPool& db, Count count) {
  auto conn = db.acquire();
  if (!conn) return 0;
  auto counted = count(**conn);
  return counted ? *counted : 0;
}

// Unlike ensure_device_id, this never creates an id, so building the overview stores nothing.
std::optional<std::string> stored_device_id(db::ConnectionPool& db, std::string_view scope) {
  auto stored = read_state(db, scope, state_key::kDeviceId);
  if (!stored || !*stored || !is_uuid_text(**stored)) return std::nullopt;
  return std::move(**stored);
}

// The local half of the overview of a signed-in account.
void read_local_state(db::ConnectionPool& db, std::string_view scope, SyncOverview& overview, bool& unusable) {
  const auto [flags, flags_unusable] = overview_flags(db, scope);
  unusable = flags_unusable;
  overview.enabled = flags.enabled;
  overview.key_configured = flags.key_configured;
  overview.bootstrap_pending = flags.recovery_phase == RecoveryPhase::Bootstrap;
  overview.device_recovery_pending = flags.device_recovery_pending;
  overview.recovery_code_ack_required = flags.acknowledgement_pending;
  const db::LocalSyncRepository repository;
  overview.pending = count_or_zero(db, [&](db::Connection& c) { return repository.count_unsent(c, scope); });
  overview.conflicts = count_or_zero(db, [&](db::Connection& c) { return repository.count_open_conflicts(c, scope); });
  auto audio = state_flag(db, scope, state_key::kAudioEnabled);
  overview.audio_enabled = audio && *audio;
  overview.device_id = stored_device_id(db, scope);
  // A pending bootstrap alone does not count as a need for recovery; an unfinished registration
  // does.
  overview.recovery_required =
      flags.device_recovery_pending || flags.recovery_phase == RecoveryPhase::Registering || unusable;
}

}  // namespace

SyncOverview sync_overview(const app::AppState& state) {
  const auth::AuthStore& store = *state.auth_store();
  const std::string owner_key = store.local_owner_key();
  const std::uint64_t generation = store.clerk_session_generation();
  const std::optional<std::string> token = store.get_access_token();
  const std::shared_ptr<db::ConnectionPool> db = state.db();

  SyncOverview overview{.auth_generation = generation};
  overview.runtime = runtime_of(*state.sync_runtime(), owner_key, generation);
  if (!token || owner_key == contracts::kSignedOutOwnerKey || !db) return overview;

  overview.authenticated = true;
  bool unusable = false;
  read_local_state(*db, owner_key, overview, unusable);
  const cloud::CloudClient& cloud = state.cloud_client();
  const api::SyncApiClient unsigned_client(cloud.base_url(), *token, cloud.http(), cloud.timeout(), nullptr);
  auto status = api::fetch_sync_status(unsigned_client, overview.device_id);
  if (status) {
    overview.available = status->available;
    overview.device_registered = status->device_registered;
    overview.device_revoked = status->device_revoked;
    overview.latest_cursor = status->latest_cursor;
    overview.ack_cursor = status->ack_cursor;
    // The local verdict is kept and can only be raised here. A realm on the service with no key
    // configured locally calls for recovery, except while a recovery code still waits to be
    // acknowledged: realm_exists true and key_configured false give true, but the same pair with
    // the acknowledgement pending adds nothing.
    overview.recovery_required = overview.recovery_required || status->device_requires_recovery ||
                                 (status->realm_exists && !overview.key_configured &&
                                  !overview.recovery_code_ack_required);
  }
  // Local trouble wins the single error field: with unusable flags and a failed request, the
  // database code is shown and the request's is dropped.
  if (unusable) {
    overview.remote_error_code = std::string(database_error().code());
  } else if (!status) {
    overview.remote_error_code = std::string(SyncEngineError(status.error()).code());
  }
  return overview;
}

EngineResult<std::vector<DeviceSummary>> list_account_devices(const app::AppState& state,
                                                              std::uint64_t expected_generation) {
  auto locked = open_locked_sync_context(state, expected_generation);
  if (!locked) return locked.error();
  // `locked` lives until the return, so both exclusions cover the request.
  auto devices = api::list_devices(locked->context.client, locked->context.device_id);
  if (!devices) return SyncEngineError(devices.error());
  return std::move(*devices);
}

}  // namespace orlix::sync::engine
