// What the sync engine tests share: one signed-in application core (user_1) whose backend is the fake sync
// service, its keyring and database, the account's state entries and keyring items, and the replies the fake
// is scripted with when a test needs the service in a given state. The engine's waits go to a recording clock.
//   SyncEngineTest: auto context = open_context();  set_state("rotation_target", id);
//   sync_.script("GET", "/status", status_reply({.key_epoch = 2}));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth_store/test_jwt.h"
#include "orlix/json/convert.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/realm_records.h"
#include "orlix/sync/root_key.h"
#include "support/fake_sync_service.h"
#include "support/recording_steady_clock.h"
#include "support/sync_device_setup.h"
#include "support/test_app.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/key_change_steps.h"
#include "sync/engine/sync_context.h"
#include "sync/key_store.h"

namespace orlix::sync::testing {

// The session check of a step whose signed-in session never changes.
inline const engine::SessionCheck kSessionCurrent = [] { return engine::EngineResult<void>{}; };

inline constexpr const char* kTargetDevice = "01953f10-2c4d-7e88-a1b2-c3d4e5f6aaaa";

inline std::string commitment_of(const RootKey& key, std::uint32_t epoch) { return *key.commitment(epoch); }

inline net::testing::TestHttpReply json_reply(int status, std::string body) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// A consistent status of a realm at `key_epoch` (none at 0) with this device registered.
inline SyncStatusResponse healthy_status(std::uint32_t key_epoch = 1) {
  return SyncStatusResponse{.protocol_version = 1, .available = true, .device_registered = true,
                            .realm_exists = key_epoch > 0, .key_epoch = key_epoch};
}

// healthy_status, refused by the service's standing: not available, or this device revoked.
inline SyncStatusResponse unavailable_status(std::uint32_t key_epoch) {
  auto status = healthy_status(key_epoch);
  status.available = false;
  return status;
}
inline SyncStatusResponse revoked_status(std::uint32_t key_epoch) {
  auto status = healthy_status(key_epoch);
  status.device_revoked = true;
  return status;
}

inline net::testing::TestHttpReply status_reply(const SyncStatusResponse& status) {
  return json_reply(200, json::to_text(status));
}

inline DeviceSummary device_summary(std::string device_id, bool current, bool revoked = false) {
  const auto at = *time::parse_rfc3339("2025-01-01T00:00:00Z");
  return {std::move(device_id), std::string(engine::device_display_name()), DevicePlatform::Linux,
          std::string(engine::registered_app_version()), 1, at, at,
          revoked ? std::optional<time::Timestamp>(at) : std::nullopt, 0, current};
}

// The reply a registration of `device_id` at `key_epoch` expects.
inline DeviceRegistrationResponse registration_of(std::string device_id, std::uint32_t key_epoch,
                                                  std::int64_t latest_cursor = 0) {
  return {device_summary(std::move(device_id), true), latest_cursor, key_epoch};
}

class SyncEngineTest : public ::testing::Test {
 protected:
  // `backend_suffix` follows the fake's address in the backend URL the state reads.
  explicit SyncEngineTest(std::string_view backend_suffix = "")
      : backend_url_("ORLIX_BACKEND_URL", sync_.base_url() + std::string(backend_suffix)) {
    app_ = std::make_unique<orlix::testing::TestApp>([this](app::AppStateDeps& deps) {
      deps.clock = &clock_;
      deps.steady_clock = &steady_clock_;
    });
    for (const auto& call : sign_in_calls(auth::testing::session_token(kServiceAccount, "sess_1"))) {
      EXPECT_EQ(app_->call(call.command, call.args), call.reply);
    }
  }

  const app::AppState& state() const { return *app_->handle.state; }
  db::ConnectionPool& db() const { return *state().db(); }
  platform::testing::FakeCredentialStore& keyring() { return app_->fakes.credentials; }

  engine::SyncContext open_context() {
    auto context = engine::open_sync_context(state(), kOwner, 1);
    EXPECT_TRUE(context) << context.error().code();
    return std::move(*context);
  }

  void set_state(std::string_view key, std::string_view value) {
    auto conn = db().acquire();
    ASSERT_TRUE(db::LocalSyncRepository().set_state(**conn, kOwner, key, value));
  }
  std::optional<std::string> state_of(std::string_view key) {
    auto conn = db().acquire();
    return *db::LocalSyncRepository().get_state(**conn, kOwner, key);
  }

  void put_key(std::string_view service, const RootKey& key) {
    ASSERT_TRUE(key_store::save_root_key(keyring(), kOwner, service, key));
  }
  // The commitment at `epoch` of the key in `service`, or "none".
  std::string key_in(std::string_view service, std::uint32_t epoch) {
    auto key = key_store::load_root_key(keyring(), kOwner, service);
    if (!key || !*key) return "none";
    return commitment_of(**key, epoch);
  }

  std::size_t requests_to(std::string_view method, std::string_view path) const {
    std::size_t n = 0;
    for (const auto& r : sync_.requests()) n += r.method == method && r.path == "/api/v1/sync" + std::string(path);
    return n;
  }

  time::testing::ManualClock clock_ = auth::testing::clock_at_now();
  orlix::testing::RecordingSteadyClock steady_clock_;  // the engine's waits: recorded, never slept
  orlix::testing::FakeSyncService sync_{clock_};
  orlix::testing::ScopedEnv backend_url_;
  std::unique_ptr<orlix::testing::TestApp> app_;
};

}  // namespace orlix::sync::testing
