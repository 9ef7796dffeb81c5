// The body that opens a live (streaming) session of the cloud speech-to-text service, and the service's reply
// with the session's id and WebSocket address. The body is compact JSON with its keys in declared order; absent
// optional fields are left out, never written as null.
//   std::string body = json::to_text(engine.build_live_session_config(vocabulary));
//   Result<gladia::LiveSessionResponse> reply = gladia::read_live_session_response(text);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"
#include "orlix/stt/gladia/gladia_request.h"

namespace orlix::stt::gladia {

// Which messages the session's WebSocket delivers; a live session asks for all four kinds.
struct LiveMessagesConfig {
  bool receive_partial_transcripts = true;
  bool receive_final_transcripts = true;
  bool receive_acknowledgments = true;
  bool receive_lifecycle_events = true;
};

struct LiveCustomVocabularyConfig {
  std::vector<std::string> vocabulary;  // as the caller gave them: not trimmed, not de-duplicated
};

struct LiveRealtimeProcessing {
  std::optional<bool> custom_vocabulary;
  std::optional<LiveCustomVocabularyConfig> custom_vocabulary_config;
};

struct LiveSessionConfig {
  std::string encoding = "wav/pcm";
  std::uint32_t sample_rate = 16000;
  std::uint8_t bit_depth = 16;
  std::uint8_t channels = 1;
  std::optional<LanguageConfig> language_config;
  std::optional<LiveMessagesConfig> messages_config;
  std::optional<LiveRealtimeProcessing> realtime_processing;  // only with at least one vocabulary term
  std::optional<float> endpointing;                           // seconds of silence that end an utterance
  std::optional<std::uint8_t> maximum_duration_without_endpointing;  // seconds
};

struct LiveSessionResponse {
  std::string id;   // the session id
  std::string url;  // the session's WebSocket address, for the first connection and every reconnection
};

// Fails with the reading error (missing or duplicated "id" or "url", wrong types, not JSON).
Result<LiveSessionResponse> read_live_session_response(std::string_view text);

}  // namespace orlix::stt::gladia

namespace orlix::json {

template <>
struct Record<stt::gladia::LiveMessagesConfig> {
  using T = stt::gladia::LiveMessagesConfig;
  static constexpr std::string_view name = "LiveMessagesConfig";
  static constexpr auto fields = std::tuple{required("receive_partial_transcripts", &T::receive_partial_transcripts),
                                            required("receive_final_transcripts", &T::receive_final_transcripts),
                                            required("receive_acknowledgments", &T::receive_acknowledgments),
                                            required("receive_lifecycle_events", &T::receive_lifecycle_events)};
};

template <>
struct Record<stt::gladia::LiveCustomVocabularyConfig> {
  using T = stt::gladia::LiveCustomVocabularyConfig;
  static constexpr std::string_view name = "LiveCustomVocabularyConfig";
  static constexpr auto fields = std::tuple{required("vocabulary", &T::vocabulary)};
};

template <>
struct Record<stt::gladia::LiveRealtimeProcessing> {
  using T = stt::gladia::LiveRealtimeProcessing;
  static constexpr std::string_view name = "LiveRealtimeProcessing";
  static constexpr auto fields =
      std::tuple{optional("custom_vocabulary", &T::custom_vocabulary).omitted_when_absent(),
                 optional("custom_vocabulary_config", &T::custom_vocabulary_config).omitted_when_absent()};
};

template <>
struct Record<stt::gladia::LiveSessionConfig> {
  using T = stt::gladia::LiveSessionConfig;
  static constexpr std::string_view name = "LiveSessionConfig";
  static constexpr auto fields = std::tuple{
      required("encoding", &T::encoding),
      required("sample_rate", &T::sample_rate),
      required("bit_depth", &T::bit_depth),
      required("channels", &T::channels),
      optional("language_config", &T::language_config).omitted_when_absent(),
      optional("messages_config", &T::messages_config).omitted_when_absent(),
      optional("realtime_processing", &T::realtime_processing).omitted_when_absent(),
      optional("endpointing", &T::endpointing).omitted_when_absent(),
      optional("maximum_duration_without_endpointing", &T::maximum_duration_without_endpointing)
          .omitted_when_absent(),
  };
};

template <>
struct Record<stt::gladia::LiveSessionResponse> {
  using T = stt::gladia::LiveSessionResponse;
  static constexpr std::string_view name = "LiveSessionResponse";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("url", &T::url)};
};

}  // namespace orlix::json
