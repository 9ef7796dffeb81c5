// The request bodies of the cloud speech-to-text service, written as compact JSON with their keys in declared
// order; fields that are absent are left out.
//   std::string body = json::to_text(gladia::PreRecordedRequest{.audio_url = url, .language_config = languages});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::stt::gladia {

// The "language_config" object of a batch job and of a live session.
struct LanguageConfig {
  std::optional<std::vector<std::string>> languages;  // lower-case codes; absent: detect
  bool code_switching = false;
  friend bool operator==(const LanguageConfig&, const LanguageConfig&) = default;
};

struct DiarizationConfig {
  std::uint32_t min_speakers = 1;
  std::uint32_t max_speakers = 10;
};

// The body that starts a batch job on uploaded audio.
struct PreRecordedRequest {
  std::string audio_url;
  LanguageConfig language_config;
  bool diarization = false;
  std::optional<DiarizationConfig> diarization_config;  // present exactly when `diarization` is
  bool sentences = true;
  bool punctuation_enhanced = true;
  std::optional<std::vector<std::string>> custom_vocabulary;  // a present empty list is sent as []
  std::optional<bool> sentiment_analysis;
  std::optional<bool> named_entity_recognition;
  std::optional<bool> summarization;
  std::optional<bool> chapterization;
};

}  // namespace orlix::stt::gladia

namespace orlix::json {

template <>
struct Record<stt::gladia::LanguageConfig> {
  using T = stt::gladia::LanguageConfig;
  static constexpr std::string_view name = "LanguageConfig";
  static constexpr auto fields = std::tuple{optional("languages", &T::languages).omitted_when_absent(),
                                            required("code_switching", &T::code_switching)};
};

template <>
struct Record<stt::gladia::DiarizationConfig> {
  using T = stt::gladia::DiarizationConfig;
  static constexpr std::string_view name = "DiarizationConfig";
  static constexpr auto fields =
      std::tuple{required("min_speakers", &T::min_speakers), required("max_speakers", &T::max_speakers)};
};

template <>
struct Record<stt::gladia::PreRecordedRequest> {
  using T = stt::gladia::PreRecordedRequest;
  static constexpr std::string_view name = "PreRecordedRequest";
  static constexpr auto fields = std::tuple{
      required("audio_url", &T::audio_url),
      required("language_config", &T::language_config),
      required("diarization", &T::diarization),
      optional("diarization_config", &T::diarization_config).omitted_when_absent(),
      required("sentences", &T::sentences),
      required("punctuation_enhanced", &T::punctuation_enhanced),
      optional("custom_vocabulary", &T::custom_vocabulary).omitted_when_absent(),
      optional("sentiment_analysis", &T::sentiment_analysis).omitted_when_absent(),
      optional("named_entity_recognition", &T::named_entity_recognition).omitted_when_absent(),
      optional("summarization", &T::summarization).omitted_when_absent(),
      optional("chapterization", &T::chapterization).omitted_when_absent(),
  };
};

}  // namespace orlix::json
