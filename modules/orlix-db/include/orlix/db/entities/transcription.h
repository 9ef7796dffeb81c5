// The `transcriptions` table: the text of one recording, as the speech-to-text engine produced it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::transcription {

struct Model {
  std::int64_t id = 0;
  std::int64_t recording_id = 0;
  std::string text;
  std::string language;  // language code; the table defaults it to "en"
  std::string provider;  // label of the engine that produced the text
  std::optional<float> confidence;
  std::optional<std::string> word_timestamps;  // word and segment timing JSON document, kept as text
  std::optional<std::string> owner_key;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "transcriptions",
    key("id", &Model::id),
    field("recording_id", &Model::recording_id),
    field("text", &Model::text),
    field("language", &Model::language),
    field("provider", &Model::provider),
    field("confidence", &Model::confidence),
    field("word_timestamps", &Model::word_timestamps),
    field("owner_key", &Model::owner_key),
    field("created_at", &Model::created_at),
};

}  // namespace orlix::db::transcription
