// What every speech-to-text engine hands back for one file, and the options every engine receives.
//   TranscriptionConfig config{.language = "fr", .word_timestamps = true};
//   Result<TranscriptionOutput> out = engine.transcribe(path);  if (out) use(out->text, out->segments);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/stt/transcription_segment.h"

namespace orlix::stt {

// The options both engines receive; each engine keeps its own copy.
struct TranscriptionConfig {
  std::optional<std::string> language;  // a language code; absent: detect it
  std::optional<std::vector<std::string>> custom_vocabulary;
  std::optional<std::vector<std::string>> code_switching_languages;  // cloud engine only
  bool maximum_quality = false;                                      // cloud engine only
  bool word_timestamps = false;
  bool code_switching = false;  // cloud engine only
};

struct TranscriptChapter {
  std::string title;
  std::string summary;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  friend bool operator==(const TranscriptChapter&, const TranscriptChapter&) = default;
};

struct TranscriptEntity {
  std::string entity;
  std::string entity_type;
  double start = 0;  // seconds, as the cloud engine sent them
  double end = 0;
  friend bool operator==(const TranscriptEntity&, const TranscriptEntity&) = default;
};

struct TranscriptionOutput {
  std::string text;
  std::string language;
  std::vector<TranscriptionSegment> segments;  // in time order
  std::vector<TranscriptChapter> chapters;     // cloud engine only
  std::vector<TranscriptEntity> entities;      // cloud engine only
  std::optional<std::string> summary;          // cloud engine only
  std::uint64_t duration_ms = 0;
  time::Timestamp created_at{};
  float confidence = 0.0f;
  bool from_cloud = false;
};

// The engine that produced a result, for logs and stored metadata: "gladia" or "whisper_local".
const char* engine_provider_name(bool from_cloud);
// The same engine as a transcript's provider is shown: "Gladia" or "WhisperLocal".
const char* engine_display_name(bool from_cloud);

}  // namespace orlix::stt
