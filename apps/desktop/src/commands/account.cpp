// delete_orlix_account: the signed-in user deletes the cloud account from the main window, with the typed word
// DELETE and the session generation the window saw (app/account_deletion.h does the deletion).
#include <string>

#include "app/account_deletion.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "orlix/core/white_space.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

Reply delete_account(const CommandCall& call, std::uint64_t expected_generation) {
  auto deleted = app::delete_cloud_account(call.app, expected_generation, call.stop);
  if (!deleted) return room_error(deleted.error());
  std::string out;
  json::ObjectWriter object(out);
  object.field_bool("deleted", deleted->deleted);
  object.field_bool("localDataRetained", deleted->local_data_retained);
  object.field_bool("syncCredentialsRemoved", deleted->sync_credentials_removed);
  object.close();
  return records::JsonText{std::move(out)};
}

void delete_orlix_account(PendingCall call) {
  auto confirmation = require_string(call.call(), "confirmation");
  if (!confirmation) return call.answer(confirmation.error());
  auto generation = require_arg<std::uint64_t>(call.call(), "expectedAuthGeneration");
  if (!generation) return call.answer(generation.error());
  if (call.call().window_label != kMainWindowLabel) return call.answer(CommandError("main_window_required"));
  if (text::trim_white_space(*confirmation) != "DELETE") return call.answer(CommandError("confirmation_required"));
  // The request, the keyring and the database block.
  call.app().runtime.run_blocking([call, generation = *generation] {
    call.answer(delete_account(call.call(), generation));
  });
}

}  // namespace

void register_account_commands(CommandRegistry& registry) {
  // delete_orlix_account {confirmation, expectedAuthGeneration} -> {deleted, localDataRetained,
  // syncCredentialsRemoved}; main window only; deletes the cloud account, this device's sync data and signs out.
  registry.add("delete_orlix_account", delete_orlix_account);
}

}  // namespace orlix::commands
