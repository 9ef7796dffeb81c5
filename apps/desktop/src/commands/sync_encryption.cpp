// The sync commands that change this device's key or standing: switching encrypted sync on and off, the
// recovery code (reveal, confirm saved, import), recovering a revoked device and revoking another one. Each reads its arguments,
// applies the sync frame (main window, the session the front end saw, the account and its locks) and calls
// the engine step; errors are the engine's codes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/app_handle.h"
#include "orlix/core/uuid.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/sync_frame.h"
#include "orlix/json/convert.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/sync_status_records.h"
#include "platform/message_dialogs.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/device_revocation_rotation.h"
#include "sync/engine/activation_sync.h"
#include "sync/engine/encrypted_sync_switch.h"
#include "sync/engine/key_change_steps.h"
#include "sync/engine/recovery_code_steps.h"
#include "sync/engine/revoked_device_recovery.h"
#include "sync/engine/sync_context.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/engine/sync_run.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;
using orlix::sync::SyncRecoveryReply;
using sync::CommandAccount;
using sync::engine_error;

inline constexpr std::string_view kRevealCancelled = "recovery_reveal_cancelled";

const platform::MessageDialogRequest kRevealDialog{
    .title = "Reveal recovery code?",
    .message = "Anyone with this recovery code can read your synchronized history. Reveal it only in a private "
               "place.",
    .confirm_label = "Reveal",
    .cancel_label = "Cancel"};

// The account of the session the front end saw, checked before and after it is copied.
Outcome<CommandAccount> current_account(const app::AppState& state, std::uint64_t generation) {
  if (auto changed = sync::ensure_session_generation(state, generation)) return *changed;
  auto account = sync::command_account(state, generation);
  if (!account) return account.error();
  if (auto changed = sync::ensure_session_generation(state, generation)) return *changed;
  return account;
}

// The account with both of its sync exclusions held: the lock file (sync_busy at once when held elsewhere),
// then the operation mutex.
struct HeldAccount {
  CommandAccount account;
  engine::SyncOperationLock held;
};

Outcome<HeldAccount> hold_account(const app::AppState& state, std::uint64_t generation) {
  auto account = current_account(state, generation);
  if (!account) return account.error();
  auto held = engine::lock_sync_operation(state, account->owner_key);
  if (!held) return engine_error(held.error());
  return HeldAccount{std::move(*account), std::move(*held)};
}

engine::SessionCheck session_check(const app::AppState& state, const CommandAccount& account,
                                   std::uint64_t generation) {
  return engine::session_check(state, account.owner_key, generation);
}

// The reply of the commands that turn sync on or recover it; the code text is wiped once written.
JsonText recovery_reply(std::optional<std::string> code) {
  SyncRecoveryReply reply{std::move(code), std::nullopt, std::nullopt};
  std::string text = json::to_text(reply);
  if (reply.recovery_code) orlix::sync::wipe_string(*reply.recovery_code);
  return JsonText{std::move(text)};
}

// The first background sync of an account just switched on, imported or recovered; the caller has released
// the account's lock and operation mutex, which the activation run takes itself.
void start_activation_sync(app::AppHandle& app, const CommandAccount& account, std::uint64_t generation) {
  const engine::SyncAccount activated{account.owner_key, account.db, generation, app.state->sync_runtime()};
  engine::queue_activation_sync(app, activated, generation,
                                [](const app::AppState& state, std::string_view owner_key, std::uint64_t gen) {
                                  return engine::background_sync_step(state, std::string(owner_key), gen);
                                });
}

// Answers on the blocking pool with `body`, given the call's expected generation.
template <Reply (*Body)(const PendingCall&, std::uint64_t)>
void on_blocking_pool_with_generation(PendingCall call, std::uint64_t generation) {
  call.app().runtime.run_blocking([call, generation] { call.answer(Body(call, generation)); });
}

struct Enabled {
  CommandAccount account;
  std::optional<std::string> code;  // the recovery code to show, if any
};

// The enable under the account's exclusions, which are released when it returns.
Outcome<Enabled> enable_locked(const app::AppState& state, std::uint64_t generation) {
  auto held = hold_account(state, generation);
  if (!held) return held.error();
  auto context = engine::open_sync_context(state, held->account.owner_key, generation);
  if (!context) return engine_error(context.error());
  auto code = engine::enable_encrypted_sync(*context, session_check(state, held->account, generation));
  if (!code) return engine_error(code.error());
  return Enabled{held->account, std::move(*code)};
}

Reply enable_body(const PendingCall& call, std::uint64_t generation) {
  auto enabled = enable_locked(*call.app().state, generation);
  if (!enabled) return enabled.error();
  start_activation_sync(call.app(), enabled->account, generation);
  sync::emit_fitness_update(call.app(), std::nullopt);
  return recovery_reply(std::move(enabled->code));
}

void enable_encrypted_sync(PendingCall call) {
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  on_blocking_pool_with_generation<enable_body>(std::move(call), *generation);
}

void disable_encrypted_sync(PendingCall call) {
  auto remove_key = require_bool(call.call(), "removeKeyFromDevice");
  if (!remove_key) return call.answer(remove_key.error());
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  const auto removal = *remove_key ? engine::KeyRemoval::RemoveFromDevice : engine::KeyRemoval::KeepOnDevice;
  call.app().runtime.run_blocking([call, generation = *generation, removal]() -> void {
    const app::AppState& state = *call.app().state;
    auto held = hold_account(state, generation);
    if (!held) return call.answer(held.error());
    if (auto changed = sync::ensure_session_generation(state, generation)) return call.answer(*changed);
    auto disabled = engine::disable_encrypted_sync(*held->account.db, state.credentials(), held->account.owner_key,
                                                   removal);
    call.answer(disabled ? Reply(JsonText::null()) : Reply(engine_error(disabled.error())));
  });
}

// Reveal holds only the lock file, briefly: it reads the keyring and writes nothing.
Reply reveal_body(const PendingCall& call, std::uint64_t generation) {
  const app::AppState& state = *call.app().state;
  auto account = current_account(state, generation);
  if (!account) return account.error();
  auto lock = engine::acquire_account_sync_lock(state, account->owner_key);
  if (!lock) return engine_error(lock.error());
  auto code = engine::recovery_code_to_reveal(*account->db, state.credentials(), account->owner_key,
                                              session_check(state, *account, generation));
  if (!code) return engine_error(code.error());
  // A recovery code is hexadecimal digits and hyphens: a JSON string without escapes. Built in place, so no
  // temporary copy of the code is left unwiped.
  JsonText reply;
  reply.text.reserve(code->size() + 2);
  reply.text.append(1, '"').append(*code).append(1, '"');
  orlix::sync::wipe_string(*code);
  return reply;
}

// The confirmation comes first, before any account check or lock; anything but "Reveal" ends the command.
void export_sync_recovery_code(PendingCall call) {
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  call.app().platform.message_dialogs.ask(kRevealDialog, [call, generation = *generation](platform::DialogAnswer a) {
    if (a != platform::DialogAnswer::Confirmed) return call.answer(CommandError(std::string(kRevealCancelled)));
    on_blocking_pool_with_generation<reveal_body>(call, generation);
  });
}

Reply acknowledge_body(const PendingCall& call, std::uint64_t generation) {
  const app::AppState& state = *call.app().state;
  auto held = hold_account(state, generation);
  if (!held) return held.error();
  auto acknowledged = engine::acknowledge_recovery_code_saved(*held->account.db, state.credentials(),
                                                              held->account.owner_key,
                                                              session_check(state, held->account, generation));
  if (!acknowledged) return engine_error(acknowledged.error());
  return JsonText::null();
}

void acknowledge_sync_recovery_code_saved(PendingCall call) {
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  on_blocking_pool_with_generation<acknowledge_body>(std::move(call), *generation);
}

// The typed code, wiped when the command is done with it.
Outcome<engine::RecoveryCodeText> recovery_code_arg(const CommandCall& call) {
  auto code = require_string(call, "recoveryCode");
  if (!code) return code.error();
  return engine::RecoveryCodeText(std::move(*code));
}

// The import under the account's exclusions, which are released when it returns.
Outcome<CommandAccount> import_locked(const app::AppState& state, std::uint64_t generation,
                                      const engine::RecoveryCodeText& typed) {
  auto held = hold_account(state, generation);
  if (!held) return held.error();
  auto context = engine::open_sync_context(state, held->account.owner_key, generation);
  if (!context) return engine_error(context.error());
  auto imported = engine::import_recovery_code(*context, typed.text(), session_check(state, held->account, generation),
                                               engine::purge_account_asset_transfers);
  if (!imported) return engine_error(imported.error());
  return held->account;
}

void import_sync_recovery_code(PendingCall call) {
  auto code = recovery_code_arg(call.call());
  if (!code) return call.answer(code.error());
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  auto typed = std::make_shared<engine::RecoveryCodeText>(std::move(*code));
  call.app().runtime.run_blocking([call, generation = *generation, typed]() -> void {
    auto account = import_locked(*call.app().state, generation, *typed);
    if (!account) return call.answer(account.error());
    start_activation_sync(call.app(), *account, generation);
    sync::emit_fitness_update(call.app(), std::nullopt);
    call.answer(recovery_reply(std::nullopt));
  });
}

// The recovery under the account's exclusions, which are released when it returns.
Outcome<CommandAccount> recover_locked(const app::AppState& state, std::uint64_t generation, orlix::sync::RootKey key) {
  auto held = hold_account(state, generation);
  if (!held) return held.error();
  auto context = engine::open_sync_context(state, held->account.owner_key, generation);
  if (!context) return engine_error(context.error());
  auto recovered = engine::recover_revoked_device(*context, std::move(key),
                                                  session_check(state, held->account, generation),
                                                  engine::purge_account_asset_transfers);
  if (!recovered) return engine_error(recovered.error());
  return held->account;
}

void recover_revoked_sync_device(PendingCall call) {
  auto code = recovery_code_arg(call.call());
  if (!code) return call.answer(code.error());
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  auto typed = std::make_shared<engine::RecoveryCodeText>(std::move(*code));
  call.app().runtime.run_blocking([call, generation = *generation, typed]() -> void {
    const app::AppState& state = *call.app().state;
    if (auto changed = sync::ensure_session_generation(state, generation)) return call.answer(*changed);
    // A mistyped code is refused before any account work, so it changes nothing.
    auto key = engine::parse_recovery_code(typed->text());
    if (!key) return call.answer(engine_error(key.error()));
    auto account = recover_locked(state, generation, std::move(*key));
    if (!account) return call.answer(account.error());
    start_activation_sync(call.app(), *account, generation);
    sync::emit_fitness_update(call.app(), std::nullopt);
    call.answer(recovery_reply(std::nullopt));
  });
}

// The revocation under the account's exclusions, which are released when it returns. Its two sync runs are
// inner runs under the exclusions it already holds, without audio.
Outcome<orlix::sync::RevokeDeviceReply> revoke_locked(const app::AppState& state, std::uint64_t generation,
                                                      const std::string& device_id) {
  auto held = hold_account(state, generation);
  if (!held) return held.error();
  auto context = engine::open_sync_context(state, held->account.owner_key, generation);
  if (!context) return engine_error(context.error());
  auto reply = engine::revoke_device_and_rotate_key(
      *context, device_id, session_check(state, held->account, generation),
      [](engine::SyncContext& running) { return engine::run_sync(running, /*audio=*/false); });
  if (!reply) return engine_error(reply.error());
  return std::move(*reply);
}

void revoke_sync_device(PendingCall call) {
  auto device_id = require_string(call.call(), "deviceId");
  if (!device_id) return call.answer(device_id.error());
  auto generation = sync::expected_generation_arg(call.call());
  if (!generation) return call.answer(generation.error());
  if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
  // The id is the page's and ends up in the rotation record and the revocation's path: anything but a UUID is
  // refused before either exists.
  if (!uuid::is_uuid_text(*device_id)) {
    return call.answer(engine_error(orlix::sync::SyncEngineError(
        orlix::sync::SyncApiError(orlix::sync::SyncApiError::Kind::InvalidResponse))));
  }
  call.app().runtime.run_blocking([call, generation = *generation, device_id = std::move(*device_id)]() -> void {
    auto reply = revoke_locked(*call.app().state, generation, device_id);
    if (!reply) return call.answer(reply.error());
    sync::emit_fitness_update(call.app(), reply->sync);
    std::string text = json::to_text(*reply);
    orlix::sync::wipe_string(reply->recovery_code);
    call.answer(JsonText{std::move(text)});
  });
}

}  // namespace

void register_sync_encryption_commands(CommandRegistry& registry) {
  // enable_encrypted_sync {expectedAuthGeneration} -> {recoveryCode, sync, syncErrorCode}; the code while unsaved.
  registry.add("enable_encrypted_sync", enable_encrypted_sync);
  // disable_encrypted_sync {removeKeyFromDevice, expectedAuthGeneration} -> null; removal forgets the keys.
  registry.add("disable_encrypted_sync", disable_encrypted_sync);
  // export_sync_recovery_code {expectedAuthGeneration} -> the code, after the reveal dialog was confirmed.
  registry.add("export_sync_recovery_code", export_sync_recovery_code);
  // acknowledge_sync_recovery_code_saved {expectedAuthGeneration} -> null; "rotation_not_ready" if none pending.
  registry.add("acknowledge_sync_recovery_code_saved", acknowledge_sync_recovery_code_saved);
  // import_sync_recovery_code {recoveryCode, expectedAuthGeneration} -> {recoveryCode, sync, syncErrorCode} all null.
  registry.add("import_sync_recovery_code", import_sync_recovery_code);
  // recover_revoked_sync_device {recoveryCode, expectedAuthGeneration} -> the same reply as the import.
  registry.add("recover_revoked_sync_device", recover_revoked_sync_device);
  // revoke_sync_device {deviceId, expectedAuthGeneration} -> {devices, recoveryCode, sync, syncErrorCode,
  // rotationPending}; the account moves to a new key.
  registry.add("revoke_sync_device", revoke_sync_device);
}

}  // namespace orlix::commands
