// One text message of the cloud speech-to-text service's live session, as its WebSocket delivers it. Every key
// is optional and unknown keys are skipped, so messages of types the session does not use still read. Of a
// "transcript" message the session uses the utterance's text and confidence and the record's `is_final`; an
// absent `is_final` counts as false and an absent confidence as 0.
//   Result<LiveTranscriptResponse> m = stt::read_live_transcript_response(message_text);
//   if (!m) { log the failure as a warning and go on with the next message }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::stt {

// One recognised stretch of speech; times in seconds from the start of the session.
struct LiveUtterance {
  std::optional<std::string> text;
  std::optional<double> start;
  std::optional<double> end;
  std::optional<double> confidence;
  std::optional<std::string> language;
};

struct LiveTranscriptData {
  std::optional<std::string> id;
  std::optional<bool> is_final;
  std::optional<LiveUtterance> utterance;  // null reads as no utterance
};

struct LiveTranscriptResponse {
  std::optional<std::string> type;  // "transcript" for recognised speech
  std::optional<LiveTranscriptData> data;  // null reads as no record
  std::optional<std::string> error;
  std::optional<std::string> error_code;
};

// Reads one message. Fails with the serialization error of the first reading failure anywhere in it.
Result<LiveTranscriptResponse> read_live_transcript_response(std::string_view message);

}  // namespace orlix::stt

namespace orlix::json {

template <>
struct Record<stt::LiveUtterance> {
  using T = stt::LiveUtterance;
  static constexpr std::string_view name = "LiveUtterance";
  static constexpr auto fields = std::tuple{
      optional("text", &T::text),
      optional("start", &T::start),
      optional("end", &T::end),
      optional("confidence", &T::confidence),
      optional("language", &T::language),
  };
};

template <>
struct Record<stt::LiveTranscriptData> {
  using T = stt::LiveTranscriptData;
  static constexpr std::string_view name = "LiveTranscriptData";
  static constexpr auto fields = std::tuple{
      optional("id", &T::id),
      optional("is_final", &T::is_final),
      optional("utterance", &T::utterance),
  };
};

template <>
struct Record<stt::LiveTranscriptResponse> {
  using T = stt::LiveTranscriptResponse;
  static constexpr std::string_view name = "LiveTranscriptResponse";
  static constexpr auto fields = std::tuple{
      optional("type", &T::type),
      optional("data", &T::data),
      optional("error", &T::error),
      optional("error_code", &T::error_code),
  };
};

}  // namespace orlix::json
