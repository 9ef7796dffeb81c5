// The recording commands of the note view: the recordings linked to a note, the amplitude strip of one
// recording, freeing disk space by removing the audio of transcribed recordings, and transcribing a file the
// user picked. Only the purge writes (recording rows it marks as pruned, files inside the recordings folder).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "auth_store/auth_store.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "commands/blocking_command.h"
#include "notes/note_commands.h"
#include "capture/playable_path.h"
#include "capture/recording_audio_purge.h"
#include "capture/recording_waveform.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordingsTarget = "orlix_desktop_lib::commands";
// An absent bucketCount gives this default; a given one is clamped to the two bounds below. All
// three share the type the argument is read as, because std::clamp needs one common type.
constexpr std::uint16_t kDefaultBuckets = 72;
constexpr std::uint16_t kMinBuckets = 24;
constexpr std::uint16_t kMaxBuckets = 160;

// Checks that the note belongs to the current owner key, then lists its links and writes them as a
// JSON array by hand. A note without recordings answers "[]", not an error.
Reply get_note_recordings(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  const app::AppState& state = *call.app.state;
  const std::string owner_key = state.auth_store()->local_owner_key();
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  // The owner key takes part in this lookup only: the link query below is given just the note id.
  // Listing the links without this step would answer for any note id, whoever owns it.
  auto note = db::NoteRepository().get_by_id(**conn, owner_key, *note_id);
  if (!note) return note.error();
  // Two levels of result: the outer one failed above if the query itself went wrong, while an
  // empty inner one means that no note with this id was found under the owner key.
  if (!*note) return CommandError("Note not found");
  auto links = db::NoteRecordingRepository().list_with_data(**conn, *note_id);
  if (!links) return links.error();

  std::string out = "[";
  for (std::size_t i = 0; i < links->size(); ++i) {
    const auto& link = (*links)[i];
    if (i != 0) out += ',';
    json::ObjectWriter row(out);
    row.field_i64("id", link.id);
    row.field_i64("recordingId", link.recording_id);
    row.field_i64("transcriptionId", link.transcription_id);
    // The page gets the path that playable_path works out from the stored one and the current
    // recordings folder, not the stored text itself.
    row.field_str("filePath", capture::playable_path(link.file_path, state.recordings_dir()));
    row.field_i64("durationMs", link.duration_ms);
    row.field_str("transcriptionText", link.transcription_text);
    row.field_str("syncAssetState", link.sync_asset_state);
    row.field_bool("remoteAssetAvailable", link.remote_asset_available);
    row.field_str("createdAt", time::format_timestamp(link.created_at, time::UtcDesignator::PlusZero));
    row.close();
  }
  out += ']';
  return records::JsonText{std::move(out)};
}

// Writes the values in order as a JSON array; an empty vector gives "[]".
std::string waveform_json(const std::vector<float>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    json::write_f32(out, values[i]);
  }
  out += ']';
  return out;
}

// The lookup and the decoding run on the blocking pool.
void get_recording_waveform(PendingCall call) {
  auto recording_id = require_arg<std::int64_t>(call.call(), "recordingId");
  if (!recording_id) return call.answer(recording_id.error());
  auto requested = optional_arg<std::uint16_t>(call.call(), "bucketCount");
  if (!requested) return call.answer(requested.error());
  // The outer level of `requested` is the argument error handled above, the inner one the absent
  // argument. A request for 10 buckets becomes 24, 500 becomes 160, 100 stays, and none at all
  // gives 72.
  const std::size_t buckets = *requested ? std::clamp(**requested, kMinBuckets, kMaxBuckets) : kDefaultBuckets;

  // The task holds its own copy of the call handle, which keeps the call open after this function
  // returns. If the task is dropped before it runs, releasing that copy answers the caller with
  // the cancelled text.
  call.app().runtime.run_blocking([call, id = *recording_id, buckets] {
    auto values = capture::recording_waveform(*call.app().state, id, buckets);
    if (!values) return call.answer(room_error(values.error()));
    call.answer(records::JsonText{waveform_json(*values)});
  });
}

Reply purge_recording_audio(const CommandCall& call) {
  auto summary = capture::purge_transcribed_recording_audio(*call.app.state);
  if (!summary) return room_error(summary.error());
  return records::JsonText{summary->to_json()};
}

// Settles the argument, the service and the privacy mode before the task starts, then transcribes
// on the blocking pool and reshapes the result for the page.
void transcribe_file(PendingCall call) {
  auto file_path = require_string(call.call(), "filePath");
  if (!file_path) return call.answer(file_path.error());
  const app::AppState& state = *call.app().state;
  auto service = state.transcription_service();
  // Comes before the privacy mode is looked at, so without a service a local-only call is refused
  // as well.
  if (!service) return call.answer(CommandError("Transcription not available. Set GLADIA_API_KEY."));
  // Copies the privacy settings, so what read() returns is released at the end of this statement
  // and not held while the transcription runs. A setting changed later does not affect this call.
  const auto privacy = state.agent().config().read()->privacy;
  const bool local_only = !privacy.allows_cloud_calls();

  call.app().runtime.run_blocking([call, service, local_only, path = std::move(*file_path)] {
    // Both paths get the call's stop token, so a cancel by the caller or a runtime shutdown
    // reaches the engine.
    auto out = local_only ? service->transcribe_recording_local(path, call.stop_token())
                          : service->transcribe_file(path, call.stop_token());
    if (!out) return call.answer(CommandError(out.error()));
    // Text and language are moved out of the result, so they must not be read from `out` after
    // this. The provider follows from_cloud and not local_only, because transcribe_file may be
    // served by either engine.
    notes::types::TranscriptResponse response{.text = std::move(out->text),
                                       .language = std::move(out->language),
                                       .confidence = out->confidence,
                                       .duration_ms = out->duration_ms,
                                       .provider = out->from_cloud ? "Gladia" : "WhisperLocal"};
    response.segments.reserve(out->segments.size());
    // Taken by non-const reference so that each segment's strings can be moved instead of copied.
    for (auto& segment : out->segments) {
      response.segments.push_back({.start_ms = segment.start_ms,
                                   .end_ms = segment.end_ms,
                                   .text = std::move(segment.text),
                                   .speaker = std::move(segment.speaker),
                                   .confidence = segment.confidence});
    }
    call.answer(records::JsonText{notes::types::transcript_response_to_json(response)});
  });
}

}  // namespace

// The two handlers that return a Reply are wrapped to run on the blocking pool. The other two take
// a PendingCall, move their slow part there themselves and are registered bare.
void register_recording_commands(CommandRegistry& registry) {
  // get_note_recordings {noteId} -> the note's linked recordings, newest first; "Note not found".
  registry.add("get_note_recordings", on_blocking_pool<get_note_recordings>);
  // get_recording_waveform {recordingId, bucketCount?} -> 24..160 values in [0, 1] (72 by default).
  registry.add("get_recording_waveform", get_recording_waveform);
  // purge_recording_audio {} -> PurgeAudioSummary; removes the audio of transcribed recordings.
  registry.add("purge_recording_audio", on_blocking_pool<purge_recording_audio>);
  // transcribe_file {filePath} -> TranscriptResponse; the local engine only in local-only mode.
  registry.add("transcribe_file", transcribe_file);
}

}  // namespace orlix::commands
