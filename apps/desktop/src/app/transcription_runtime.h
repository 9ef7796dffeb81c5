// What a capture's transcription carries once the command that stopped the recording has let go of the state:
// the capture's owner and sign-in generation, the backend client, the session store, and the privacy counter
// and lock. Taken once; its guards compare the world with it before every step that sends or delivers.
//   auto runtime = TranscriptionRuntime::snapshot_for_capture(*state, capture.current_capture_owner_context());
//   if (auto changed = ensure_runtime_auth_owner_unchanged(runtime, runtime.owner_key)) return *changed;
//   auto token = runtime.resolve_access_token(stop);   // the session's token, renewed when it is a password one
//   if (!token) return token.error();                   // privacy or account moved, or the renewal failed
//   if (token.error().kind() == TokenFailureKind::PrivacyChanged) ...
// Blocking calls (token resolution, the refresh) belong on the blocking pool. Copies share the handles.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_failure.h"
#include "app/capture_coordinator.h"
#include "app/rw_lock.h"
#include "cloud/cloud_client.h"
#include "orlix/core/change_notifier.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::auth {
class AuthStore;
}
namespace orlix::app {
class AppState;
}
namespace orlix::transcription {
class TranscriptionService;
}

namespace orlix::app {

inline constexpr std::string_view kAccountChangedWhileProcessing =
    "Account changed while processing. The saved audio remains queued for its original account.";
inline constexpr std::string_view kPrivacyChangedWhileProcessing =
    "Privacy settings changed while processing. The saved audio remains queued for a safe retry.";

// Why the runtime gave no token: one of its guards saw the world move since the snapshot (the text is then
// kPrivacyChangedWhileProcessing or kAccountChangedWhileProcessing), or a password session's renewal failed
// (the renewal's AppFailure, kept whole).
enum class TokenFailureKind { PrivacyChanged, AccountChanged, RenewalFailed };
using TokenFailure = RoomFailure<TokenFailureKind>;

inline constexpr std::chrono::seconds kTokenRefreshTimeout{30};
// How long a rejected hosted-session token waits for the page to publish a new one.
inline constexpr std::chrono::milliseconds kRefreshedTokenWait{1500};

struct TranscriptionRuntime {
  std::optional<std::uint64_t> auth_generation;  // the sign-in session the work is bound to
  std::string owner_key;
  cloud::CloudClient cloud;
  std::shared_ptr<auth::AuthStore> auth_store;
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_generation;
  std::shared_ptr<app::RwLock<std::monostate>> privacy_lock;
  std::uint64_t privacy_generation_at_capture = 0;
  // Notified at each move of privacy_generation (the capture's privacy_moves()).
  std::shared_ptr<ChangeNotifier> privacy_moves = std::make_shared<ChangeNotifier>();
  // The batch transcription service configured when the snapshot was taken; null when there was none.
  std::shared_ptr<const transcription::TranscriptionService> transcription_service;

  // The runtime of the capture that `owner` started, with the privacy counter's value now.
  static TranscriptionRuntime snapshot_for_capture(const app::AppState& state, const app::CaptureOwnerContext& owner);

  // Waits for the privacy-operation lock and holds it shared until the guard goes: a privacy change, which
  // takes it alone, waits for the audio that is going out.
  app::RwLock<std::monostate>::ReadGuard acquire_privacy_lock() const { return privacy_lock->read(); }
  // True when the privacy settings changed since the snapshot.
  bool privacy_changed() const { return privacy_generation->load(std::memory_order_acquire) != privacy_generation_at_capture; }

  // The access token for the runtime's session: kPrivacyChangedWhileProcessing, before any token is read, when
  // the privacy settings moved; else the session's token; else nothing when the hosted sign-in publishes
  // tokens (the caller decides whether to wait); else a password session's renewal. Blocks during a renewal.
  Expected<std::optional<std::string>, TokenFailure> resolve_access_token(std::stop_token stop = {}) const;

  // A token to replace `rejected` after the backend answered "Session expired": kPrivacyChangedWhileProcessing
  // or kAccountChangedWhileProcessing when the world moved; with the hosted sign-in, the first token that
  // differs from `rejected` within 1.5 s, or nothing; with a password session, its renewal (nothing when that
  // gives `rejected` again, its error text when it fails). Blocks.
  Expected<std::optional<std::string>, TokenFailure> refresh_rejected_access_token(std::string_view rejected,
                                                                                   std::stop_token stop = {}) const;
};

// Nothing while the signed-in owner key is still `owner_key` (the key alone: a new sign-in to the same account
// passes); else kAccountChangedWhileProcessing.
std::optional<std::string> ensure_auth_owner_unchanged(const app::AppState& state, std::string_view owner_key);

// Nothing while the session store still has `expected_owner_key` and, when the runtime is bound to one, the
// runtime's session generation; else kAccountChangedWhileProcessing. No side effects.
std::optional<std::string> ensure_runtime_auth_owner_unchanged(const TranscriptionRuntime& runtime,
                                                               std::string_view expected_owner_key);

// Renews a password session's access token through "/api/auth/refresh" (no authorization header; body
// {"refresh_token": ...}) and stores it for `generation` (the current one when absent). Nothing when no password
// session of that generation exists, when the backend answers a non-2xx status or when the store refuses the
// new token; Network ("Token refresh network error: {}") or InvalidReply ("Invalid refresh response: {}"). The refresh
// token goes only to https addresses or to plain http on this machine (loopback), and the request ends after
// kTokenRefreshTimeout. Blocks. Neither token is ever logged.
AppResult<std::optional<std::string>> refresh_runtime_access_token(auth::AuthStore& store,
                                                                   const cloud::CloudClient& cloud,
                                                                   std::optional<std::uint64_t> generation,
                                                                   std::stop_token stop = {});

}  // namespace orlix::app
