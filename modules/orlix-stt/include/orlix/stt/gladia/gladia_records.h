// The reply bodies of the cloud speech-to-text service's batch interface, read strictly from their JSON text:
// keys matched exactly, unknown keys skipped, a key met twice refused, required keys that are missing named in
// the error, every failure placed at a line and column.
//   Result<gladia::PollResponse> poll = gladia::read_poll_response(body);
//   if (poll && poll->status == "done" && poll->result) use(poll->result->transcription.utterances);
// The four analysis fields of a finished job take several shapes on the wire; each is first held as a generic
// JSON value (a key repeated inside it keeps its last value) and then looked into:
//   summarization: an object's "summary" text, else its "results" (a text, or any other value as compact JSON;
//     empty gives none); anything else gives none;
//   sentiment_analysis, named_entity_recognition, chapters: an array of items, or an object holding the array
//     under "results", "entity" or "entries" (the first of these keys present; a value that is not an array, or
//     none of the keys, gives an empty list); a text, number or boolean gives none. An item that does not read
//     fails the whole reply with its own error text.
// Times are seconds. Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/record.h"

namespace orlix::stt::gladia {

struct WordInfo {
  std::string word;
  double start = 0;
  double end = 0;
  std::optional<double> confidence;
};

struct Utterance {
  double start = 0;
  double end = 0;
  std::string text;
  std::optional<std::uint32_t> speaker;
  std::optional<double> confidence;
  std::optional<std::vector<WordInfo>> words;
  std::optional<std::string> sentiment;
};

struct TranscriptionData {
  std::string full_transcript;
  std::vector<std::string> languages;
  std::vector<Utterance> utterances;
};

struct TranscriptionMetadata {
  double audio_duration = 0;
  double billing_time = 0;
};

struct SentimentResult {
  double start = 0;
  double end = 0;
  std::string sentiment;
  float confidence = 0;
};

struct EntityResult {
  std::string entity;
  std::string entity_type;
  double start = 0;
  double end = 0;
  float confidence = 0;
};

struct ChapterResult {
  std::string title;
  std::string summary;
  double start = 0;
  double end = 0;
};

// The finished job.
struct TranscriptionResult {
  TranscriptionData transcription;
  TranscriptionMetadata metadata;
  std::optional<std::vector<SentimentResult>> sentiment_analysis;
  std::optional<std::vector<EntityResult>> named_entity_recognition;
  std::optional<std::string> summarization;
  std::optional<std::vector<ChapterResult>> chapters;  // also read from "chapterization"
};

// The reply to the audio upload.
struct UploadResponse {
  std::string audio_url;
};

// The reply that creates a pre-recorded job; only `result_url` is used, `id` must be there all the same.
struct TranscriptionResponse {
  std::string id;
  std::string result_url;
};

// One poll of the job: "done" with a result, "error", or anything else while the job runs.
struct PollResponse {
  std::string status;
  std::optional<TranscriptionResult> result;
};

// Each fails with the serialization error of the first reading failure.
Result<UploadResponse> read_upload_response(std::string_view body);
Result<TranscriptionResponse> read_transcription_response(std::string_view body);
Result<PollResponse> read_poll_response(std::string_view body);

// The readers of the analysis fields described above. Written back as plain lists and texts.
struct LenientListCodec {
  static bool read(json::Reader& r, std::optional<std::vector<SentimentResult>>& out);
  static bool read(json::Reader& r, std::optional<std::vector<EntityResult>>& out);
  static bool read(json::Reader& r, std::optional<std::vector<ChapterResult>>& out);
  template <class M>
  static void write(std::string& out, const M& v) { json::Codec<M>::write(out, v); }
};

struct SummaryCodec {
  static bool read(json::Reader& r, std::optional<std::string>& out);
  static void write(std::string& out, const std::optional<std::string>& v) {
    json::Codec<std::optional<std::string>>::write(out, v);
  }
};

}  // namespace orlix::stt::gladia

namespace orlix::json {

template <>
struct Record<stt::gladia::WordInfo> {
  using T = stt::gladia::WordInfo;
  static constexpr std::string_view name = "WordInfo";
  static constexpr auto fields = std::tuple{required("word", &T::word), required("start", &T::start),
                                            required("end", &T::end), optional("confidence", &T::confidence)};
};

template <>
struct Record<stt::gladia::Utterance> {
  using T = stt::gladia::Utterance;
  static constexpr std::string_view name = "Utterance";
  static constexpr auto fields = std::tuple{
      required("start", &T::start),           required("end", &T::end),     required("text", &T::text),
      optional("speaker", &T::speaker),       optional("confidence", &T::confidence),
      optional("words", &T::words),           optional("sentiment", &T::sentiment),
  };
};

template <>
struct Record<stt::gladia::TranscriptionData> {
  using T = stt::gladia::TranscriptionData;
  static constexpr std::string_view name = "TranscriptionData";
  static constexpr auto fields = std::tuple{required("full_transcript", &T::full_transcript),
                                            required("languages", &T::languages),
                                            required("utterances", &T::utterances)};
};

template <>
struct Record<stt::gladia::TranscriptionMetadata> {
  using T = stt::gladia::TranscriptionMetadata;
  static constexpr std::string_view name = "TranscriptionMetadata";
  static constexpr auto fields =
      std::tuple{required("audio_duration", &T::audio_duration), defaulted("billing_time", &T::billing_time)};
};

template <>
struct Record<stt::gladia::SentimentResult> {
  using T = stt::gladia::SentimentResult;
  static constexpr std::string_view name = "SentimentResult";
  static constexpr auto fields = std::tuple{required("start", &T::start), required("end", &T::end),
                                            required("sentiment", &T::sentiment),
                                            defaulted("confidence", &T::confidence)};
};

template <>
struct Record<stt::gladia::EntityResult> {
  using T = stt::gladia::EntityResult;
  static constexpr std::string_view name = "EntityResult";
  static constexpr auto fields =
      std::tuple{required("entity", &T::entity), required("entity_type", &T::entity_type),
                 required("start", &T::start), required("end", &T::end), defaulted("confidence", &T::confidence)};
};

template <>
struct Record<stt::gladia::ChapterResult> {
  using T = stt::gladia::ChapterResult;
  static constexpr std::string_view name = "ChapterResult";
  static constexpr auto fields = std::tuple{required("title", &T::title), defaulted("summary", &T::summary),
                                            required("start", &T::start), required("end", &T::end)};
};

template <>
struct Record<stt::gladia::TranscriptionResult> {
  using T = stt::gladia::TranscriptionResult;
  using Lenient = stt::gladia::LenientListCodec;
  static constexpr std::string_view name = "TranscriptionResult";
  static constexpr auto fields = std::tuple{
      required("transcription", &T::transcription),
      required("metadata", &T::metadata),
      optional("sentiment_analysis", &T::sentiment_analysis).read_with<Lenient>(),
      optional("named_entity_recognition", &T::named_entity_recognition).read_with<Lenient>(),
      optional("summarization", &T::summarization).read_with<stt::gladia::SummaryCodec>(),
      optional("chapters", &T::chapters).also_accepts("chapterization").read_with<Lenient>(),
  };
};

template <>
struct Record<stt::gladia::UploadResponse> {
  using T = stt::gladia::UploadResponse;
  static constexpr std::string_view name = "UploadResponse";
  static constexpr auto fields = std::tuple{required("audio_url", &T::audio_url)};
};

template <>
struct Record<stt::gladia::TranscriptionResponse> {
  using T = stt::gladia::TranscriptionResponse;
  static constexpr std::string_view name = "TranscriptionResponse";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("result_url", &T::result_url)};
};

template <>
struct Record<stt::gladia::PollResponse> {
  using T = stt::gladia::PollResponse;
  static constexpr std::string_view name = "PollResponse";
  static constexpr auto fields = std::tuple{required("status", &T::status), optional("result", &T::result)};
};

}  // namespace orlix::json
