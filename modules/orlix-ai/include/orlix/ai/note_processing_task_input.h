// The input of the note-processing task queued after a capture, stored with the task as JSON text.
//   task.input = json::to_text(ai::NoteProcessingTaskInput{note.id, transcript, json::to_value(metadata)});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "orlix/json/record.h"
#include "orlix/json/value.h"

namespace orlix::ai {

struct NoteProcessingTaskInput {
  std::optional<std::int64_t> note_id;
  std::optional<std::string> transcription;
  std::optional<json::Value> metadata;  // the note's metadata object, written as it is
};

}  // namespace orlix::ai

namespace orlix::json {

template <>
struct Record<ai::NoteProcessingTaskInput> {
  using T = ai::NoteProcessingTaskInput;
  static constexpr std::string_view name = "NoteProcessingTaskInput";
  static constexpr auto fields = std::tuple{
      optional("note_id", &T::note_id),
      optional("transcription", &T::transcription),
      optional("metadata", &T::metadata),
  };
};

}  // namespace orlix::json
