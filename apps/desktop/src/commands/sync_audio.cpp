// The recording audio commands of encrypted sync: switching audio sync, bringing a recording's audio back from
// the cloud, freeing its local copy and deleting its cloud copy. Every one answers the main window only, takes
// the session generation the front end saw, and fails with the engine's code alone.
#include <cstdint>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/sync_frame.h"
#include "records/json_text.h"
#include "sync/engine/recording_audio.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;

constexpr std::string_view kRecordingIdArg = "recordingId";

Reply set_sync_audio_enabled(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  auto enabled = require_arg<bool>(call, "enabled");
  if (!enabled) return enabled.error();
  auto status = engine::set_audio_enabled(*call.app.state, *enabled, *generation);
  if (!status) return sync_frame::engine_error(status.error());
  return records::JsonText{records::reply_body(*status)};
}

Reply download_synced_recording_audio(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  auto recording_id = require_arg<std::int64_t>(call, kRecordingIdArg);
  if (!recording_id) return recording_id.error();
  auto path = engine::download_recording_audio(*call.app.state, *recording_id, *generation);
  if (!path) return sync_frame::engine_error(path.error());
  return records::JsonText{records::reply_body(*path)};
}

Reply delete_local_recording_audio(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  auto recording_id = require_arg<std::int64_t>(call, kRecordingIdArg);
  if (!recording_id) return recording_id.error();
  auto deleted = engine::delete_local_recording_audio(*call.app.state, *recording_id, *generation);
  if (!deleted) return sync_frame::engine_error(deleted.error());
  return records::JsonText::null();
}

Reply delete_cloud_recording_audio(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  auto recording_id = require_arg<std::int64_t>(call, kRecordingIdArg);
  if (!recording_id) return recording_id.error();
  auto summary = engine::delete_cloud_recording_audio(call.app, *recording_id, *generation);
  if (!summary) return sync_frame::engine_error(summary.error());
  return records::JsonText{records::reply_body(*summary)};
}

}  // namespace

void register_sync_audio_commands(CommandRegistry& registry) {
  // set_sync_audio_enabled {enabled, expectedAuthGeneration} -> the audio storage status when switched on, else null.
  registry.add("set_sync_audio_enabled", on_blocking_pool<set_sync_audio_enabled>);
  // download_synced_recording_audio {recordingId, expectedAuthGeneration} -> the path of the recording's audio file.
  registry.add("download_synced_recording_audio", on_blocking_pool<download_synced_recording_audio>);
  // delete_local_recording_audio {recordingId, expectedAuthGeneration} -> null; the local file is gone.
  registry.add("delete_local_recording_audio", on_blocking_pool<delete_local_recording_audio>);
  // delete_cloud_recording_audio {recordingId, expectedAuthGeneration} -> the SyncSummary of the run that follows.
  registry.add("delete_cloud_recording_audio", on_blocking_pool<delete_cloud_recording_audio>);
}

}  // namespace orlix::commands
