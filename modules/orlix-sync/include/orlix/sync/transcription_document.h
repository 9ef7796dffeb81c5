// A transcription as it travels inside a synced note's document (the note's "transcriptions" list). Reading
// checks JSON types only; sync ids and the note's references to its transcriptions are checked by the document
// decoder afterwards.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::sync {

struct TranscriptionDocument {
  std::string sync_id;
  std::string text;
  std::string language;
  std::string provider;
  std::optional<float> confidence;
  std::optional<json::Value> word_timestamps;  // kept whole as sent; null reads as none
  time::Timestamp created_at;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::TranscriptionDocument> {
  using T = sync::TranscriptionDocument;
  static constexpr std::string_view name = "TranscriptionDocument";
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      required("text", &T::text),
      required("language", &T::language),
      required("provider", &T::provider),
      optional("confidence", &T::confidence),
      optional("wordTimestamps", &T::word_timestamps),
      required("createdAt", &T::created_at),
  };
};

}  // namespace orlix::json
