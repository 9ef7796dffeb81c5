// The sync commands that change this device's key or standing: switching encrypted sync on and off, the
// recovery code (reveal, confirm saved, import), recovering a revoked device and revoking another one. Each
// reads its arguments, checks the calling window and calls the engine's operation on the blocking pool; errors
// are the engine's codes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app_handle.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/sync_frame.h"
#include "orlix/json/convert.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/sync_status_records.h"
#include "platform/message_dialogs.h"
#include "sync/engine/encryption_operations.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;
using orlix::sync::SyncRecoveryReply;
using sync_frame::engine_error;

inline constexpr std::string_view kRevealCancelled = "recovery_reveal_cancelled";

const platform::MessageDialogRequest kRevealDialog{
    .title = "Reveal recovery code?",
    .message = "Anyone with this recovery code can read your synchronized history. Reveal it only in a private "
               "place.",
    .confirm_label = "Reveal",
    .cancel_label = "Cancel"};

// The reply of the commands that turn sync on or recover it; the code text is wiped once written.
records::JsonText recovery_reply(std::optional<std::string> code) {
  SyncRecoveryReply reply{std::move(code), std::nullopt, std::nullopt};
  std::string text = json::to_text(reply);
  if (reply.recovery_code) orlix::sync::wipe_string(*reply.recovery_code);
  return records::JsonText{std::move(text)};
}

// Answers on the blocking pool with `body`, given the call's expected generation.
template <Reply (*Body)(const PendingCall&, std::uint64_t)>
void on_blocking_pool_with_generation(PendingCall call, std::uint64_t generation) {
  call.app().runtime.run_blocking([call, generation] { call.answer(Body(call, generation)); });
}

// The call's expected generation once its window is checked; otherwise none, with the call answered by the
// argument error or, after it, the window's refusal.
std::optional<std::uint64_t> framed_generation_or_answer(const PendingCall& call) {
  auto generation = sync_frame::framed_generation(call.call());
  if (!generation) {
    call.answer(generation.error());
    return std::nullopt;
  }
  return *generation;
}

Reply enable_body(const PendingCall& call, std::uint64_t generation) {
  auto code = engine::enable_account_encrypted_sync(call.app(), generation);
  if (!code) return engine_error(code.error());
  return recovery_reply(std::move(*code));
}

void enable_encrypted_sync(PendingCall call) {
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  on_blocking_pool_with_generation<enable_body>(std::move(call), *generation);
}

void disable_encrypted_sync(PendingCall call) {
  auto remove_key = require_bool(call.call(), "removeKeyFromDevice");
  if (!remove_key) return call.answer(remove_key.error());
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  const auto removal = *remove_key ? engine::KeyRemoval::RemoveFromDevice : engine::KeyRemoval::KeepOnDevice;
  call.app().runtime.run_blocking([call, generation = *generation, removal] {
    auto disabled = engine::disable_account_encrypted_sync(*call.app().state, generation, removal);
    call.answer(disabled ? Reply(records::JsonText::null()) : Reply(engine_error(disabled.error())));
  });
}

Reply reveal_body(const PendingCall& call, std::uint64_t generation) {
  auto code = engine::reveal_account_recovery_code(*call.app().state, generation);
  if (!code) return engine_error(code.error());
  // A recovery code is hexadecimal digits and hyphens: a JSON string without escapes. Built in place, so no
  // temporary copy of the code is left unwiped.
  records::JsonText reply;
  reply.text.reserve(code->size() + 2);
  reply.text.append(1, '"').append(*code).append(1, '"');
  orlix::sync::wipe_string(*code);
  return reply;
}

// The confirmation comes first, before any account check or lock; anything but "Reveal" ends the command.
void export_sync_recovery_code(PendingCall call) {
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  call.app().platform.message_dialogs.ask(kRevealDialog, [call, generation = *generation](platform::DialogAnswer a) {
    if (a != platform::DialogAnswer::Confirmed) return call.answer(CommandError(std::string(kRevealCancelled)));
    on_blocking_pool_with_generation<reveal_body>(call, generation);
  });
}

Reply acknowledge_body(const PendingCall& call, std::uint64_t generation) {
  auto acknowledged = engine::acknowledge_account_recovery_code(*call.app().state, generation);
  if (!acknowledged) return engine_error(acknowledged.error());
  return records::JsonText::null();
}

void acknowledge_sync_recovery_code_saved(PendingCall call) {
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  on_blocking_pool_with_generation<acknowledge_body>(std::move(call), *generation);
}

// The typed code of an import or a recovery, wiped when the command is done with it.
using RecoveryStep = engine::EngineResult<void> (*)(app::AppHandle&, std::uint64_t, const engine::RecoveryCodeText&);

template <RecoveryStep Step>
void with_typed_recovery_code(PendingCall call) {
  auto code = require_string(call.call(), "recoveryCode");
  if (!code) return call.answer(code.error());
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  auto typed = std::make_shared<engine::RecoveryCodeText>(std::move(*code));
  call.app().runtime.run_blocking([call, generation = *generation, typed] {
    auto done = Step(call.app(), generation, *typed);
    call.answer(done ? Reply(recovery_reply(std::nullopt)) : Reply(engine_error(done.error())));
  });
}

void import_sync_recovery_code(PendingCall call) {
  with_typed_recovery_code<engine::import_account_recovery_code>(std::move(call));
}

void recover_revoked_sync_device(PendingCall call) {
  with_typed_recovery_code<engine::recover_revoked_account_device>(std::move(call));
}

void revoke_sync_device(PendingCall call) {
  auto device_id = require_string(call.call(), "deviceId");
  if (!device_id) return call.answer(device_id.error());
  auto generation = framed_generation_or_answer(call);
  if (!generation) return;
  call.app().runtime.run_blocking([call, generation = *generation, device_id = std::move(*device_id)] {
    auto reply = engine::revoke_account_device(call.app(), generation, device_id);
    if (!reply) return call.answer(engine_error(reply.error()));
    std::string text = json::to_text(*reply);
    orlix::sync::wipe_string(reply->recovery_code);
    call.answer(records::JsonText{std::move(text)});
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
