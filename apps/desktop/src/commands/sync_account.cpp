// The sync commands of the account as a whole: the overview of its sync state, its devices, and the erasure of
// its cloud data.
#include <string>

#include "app/app_state.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/sync_frame.h"
#include "orlix/json/convert.h"
#include "orlix/sync/protocol_codecs.h"
#include "sync/engine/cloud_erasure.h"
#include "sync/engine/sync_overview.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;

constexpr std::string_view kConfirmationRequired = "confirmation_required";

Reply get_sync_overview(const CommandCall& call) {
  if (auto refused = sync_frame::refuse_outside_main_window(call)) return *refused;
  return records::JsonText{json::to_text(engine::sync_overview(*call.app.state))};
}

Reply list_sync_devices(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  auto devices = engine::list_account_devices(*call.app.state, *generation);
  if (!devices) return sync_frame::engine_error(std::move(devices).error());
  std::string out;
  orlix::sync::json_write_device_summary_list(out, *devices);
  return records::JsonText{std::move(out)};
}

Reply delete_sync_cloud_data(const CommandCall& call) {
  auto confirmation = require_string(call, "confirmation");
  if (!confirmation) return confirmation.error();
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  if (!engine::is_erasure_confirmation(*confirmation)) return CommandError(std::string(kConfirmationRequired));
  if (auto erased = engine::erase_account_cloud_data(*call.app.state, *generation); !erased) {
    return sync_frame::engine_error(std::move(erased).error());
  }
  return records::JsonText::null();
}

}  // namespace

void register_sync_account_commands(CommandRegistry& registry) {
  // get_sync_overview {} -> SyncOverview; fails only outside the main window.
  registry.add("get_sync_overview", on_blocking_pool<get_sync_overview>);
  // list_sync_devices {expectedAuthGeneration} -> the account's devices as the sync service lists them.
  registry.add("list_sync_devices", on_blocking_pool<list_sync_devices>);
  // delete_sync_cloud_data {confirmation, expectedAuthGeneration} -> null; "confirmation_required" unless "DELETE".
  registry.add("delete_sync_cloud_data", on_blocking_pool<delete_sync_cloud_data>);
}

}  // namespace orlix::commands
