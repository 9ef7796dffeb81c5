// The recording commands of a meeting or voice capture: the start with its two companions of the recording
// screen (the microphone's permission and the list of inputs), and the two stops that turn the capture into a
// note. Each waits on the audio thread, the system or the database, so all run on the blocking pool.
#include <optional>
#include <string>
#include <vector>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/room_reply.h"
#include "capture/background_stop.h"
#include "capture/capture_append.h"
#include "capture/capture_start.h"
#include "capture/capture_stop.h"
#include "orlix/ai/meeting_template.h"
#include "orlix/core/white_space.h"
#include "orlix/json/record.h"
#include "platform/permissions.h"

namespace orlix::commands {

// Which inputs a capture records; both flags are required when the record is given.
struct AudioSourcesParam {
  bool microphone = false;
  bool system_audio = false;
};

}  // namespace orlix::commands

template <>
struct orlix::json::Record<orlix::commands::AudioSourcesParam> {
  using T = orlix::commands::AudioSourcesParam;
  static constexpr std::string_view name = "AudioSourcesParam";
  static constexpr auto fields =
      std::tuple{json::required("microphone", &T::microphone), json::required("systemAudio", &T::system_audio)};
};

namespace orlix::commands {
namespace {

Outcome<capture::CaptureStartRequest> read_start_request(const CommandCall& call) {
  auto sources = optional_arg<AudioSourcesParam>(call, "audioSources");
  if (!sources) return sources.error();
  auto hint = optional_arg<std::string>(call, "noteTypeHint");
  if (!hint) return hint.error();
  auto template_id = optional_arg<std::string>(call, "meetingTemplate");
  if (!template_id) return template_id.error();

  auto note_type = capture::capture_note_type_from_hint(*hint ? std::optional<std::string_view>(**hint) : std::nullopt);
  if (!note_type) return room_error(note_type.error());
  capture::CaptureStartRequest request{.note_type = *note_type};
  if (*template_id) {
    const auto kind = ai::MeetingTemplateKind::parse(text::trim_white_space(**template_id));
    if (!kind) return CommandError("Invalid meeting template");
    if (*note_type != db::NoteType::Meeting) return CommandError("Meeting template requires a meeting capture");
    request.meeting_template = std::string(kind->id());
  }
  if (*sources) request.mode = capture::capture_mode_from_sources((*sources)->microphone, (*sources)->system_audio);
  return request;
}

Reply start_recording_body(const CommandCall& call) {
  auto request = read_start_request(call);
  if (!request) return request.error();
  auto started = capture::start_capture(call.app, *request);
  if (!started) return room_error(started.error());
  std::string out;
  json::write(out, *started);
  return records::JsonText{std::move(out)};
}

void start_recording(PendingCall call) {
  call.app().runtime.run_blocking([call] { call.answer(start_recording_body(call.call())); });
}

void check_microphone_permission(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    const auto status = call.app().platform.permissions.microphone_status();
    std::string out;
    json::write_string(out, platform::permission_status_text(status));
    call.answer(records::JsonText{std::move(out)});
  });
}

void list_microphones(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    auto devices = call.app().state->audio_input().list_input_devices();
    if (!devices) return call.answer(CommandError(devices.error()));
    std::string out = "[";
    for (std::size_t i = 0; i < devices->size(); ++i) {
      if (i != 0) out += ',';
      json::write_string(out, (*devices)[i]);
    }
    out += ']';
    call.answer(records::JsonText{std::move(out)});
  });
}

// The stop commands' note-type override: absent lets the capture's own note type decide.
Outcome<std::optional<db::NoteType>> read_note_type_override(const CommandCall& call) {
  auto hint = optional_arg<std::string>(call, "noteTypeHint");
  if (!hint) return hint.error();
  if (!*hint) return std::optional<db::NoteType>();
  auto type = capture::capture_note_type_from_hint(**hint);
  if (!type) return room_error(type.error());
  return std::optional<db::NoteType>(*type);
}

void stop_and_transcribe(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    auto override_type = read_note_type_override(call.call());
    if (!override_type) return call.answer(override_type.error());
    auto result =
        capture::stop_and_transcribe_owned_with_note_signal(call.app(), *override_type, nullptr, call.stop_token());
    if (!result) return call.answer(room_error(result.error()));
    call.answer(records::JsonText{capture::capture_result_to_json(*result)});
  });
}

void stop_and_append(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    auto note_id = require_arg<std::int64_t>(call.call(), "noteId");
    if (!note_id) return call.answer(note_id.error());
    auto result = capture::append_capture_to_note(call.app(), *note_id, call.stop_token());
    if (!result) return call.answer(room_error(result.error()));
    call.answer(records::JsonText{capture::capture_result_to_json(*result)});
  });
}

// Replies with the note id as soon as the capture is stored; the rest of the stop goes on detached.
void stop_recording_in_background(PendingCall call) {
  call.app().runtime.run_blocking([call] {
    auto override_type = read_note_type_override(call.call());
    if (!override_type) return call.answer(override_type.error());
    capture::stop_capture_in_background(call.app(), *override_type, [call](capture::CaptureResult<std::int64_t> note) {
      if (!note) return call.answer(room_error(note.error()));
      call.answer(records::JsonText{std::to_string(*note)});
    });
  });
}

}  // namespace

void register_capture_commands(CommandRegistry& registry) {
  // start_recording {audioSources?, noteTypeHint?, meetingTemplate?} -> "Recording started"; "Invalid capture
  // note type", "Invalid meeting template", "Meeting template requires a meeting capture", the busy and
  // unavailable refusals, or the audio service's error.
  registry.add("start_recording", start_recording);
  // check_microphone_permission {} -> "granted", "denied", "notdetermined" or "unknown".
  registry.add("check_microphone_permission", check_microphone_permission);
  // list_microphones {} -> the input devices' names in the device layer's order.
  registry.add("list_microphones", list_microphones);
  // stop_and_transcribe {noteTypeHint?} -> {filePath, durationMs, transcription, noteId}; the stop's,
  // storage's or transcription's error text.
  registry.add("stop_and_transcribe", stop_and_transcribe);
  // stop_recording_in_background {noteTypeHint?} -> the stored note's id, before its transcription runs.
  registry.add("stop_recording_in_background", stop_recording_in_background);
  // stop_and_append {noteId} -> {filePath, durationMs, transcription, noteId} of the new capture alone; "Note
  // not found" (the recording runs on), the stop's, storage's or transcription's error text.
  registry.add("stop_and_append", stop_and_append);
}

}  // namespace orlix::commands
