// The messages between the application and its speech worker (orlix-stt-worker) over the worker's standard
// input and output. Each frame is a header (its kind and its payload's length, 32-bit each, in the machine's
// byte order: both ends are the same build on the same machine) and the payload. The application asks to load
// a model or to recognise samples, and the worker answers each request with one frame. Every frame read is
// checked whole: its kind, a length within the kind's bound, counts that fit the payload, and nothing left
// over; texts travel as the library's raw bytes, unchanged.
//   std::string frame = encode_frame(FrameKind::Load, encode_load("/models/ggml-base.bin"));
//   auto run = decode_recognized(payload);   // the error says what was wrong with it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/stt/whisper/whisper_runtime.h"

namespace orlix::stt::worker {

enum class FrameKind : std::uint32_t {
  Load = 1,        // the application's: a model file's path
  Recognize = 2,   // the application's: one run's settings and its samples
  Loaded = 3,      // the worker's answer to Load
  Recognized = 4,  // the worker's answer to Recognize
};

inline constexpr std::size_t kFrameHeaderBytes = 8;
// The largest payload of each kind: a Recognize holds four hours of samples (the local engine takes 30
// minutes), a Recognized an hour's segments many times over.
inline constexpr std::uint32_t kMaxPathPayload = 64 * 1024;
inline constexpr std::uint32_t kMaxRecognizePayload = 1024u * 1024 * 1024;
inline constexpr std::uint32_t kMaxRecognizedPayload = 64u * 1024 * 1024;
std::uint32_t max_payload(FrameKind kind);

struct FrameHeader {
  FrameKind kind = FrameKind::Load;
  std::uint32_t length = 0;
};

std::string encode_frame(FrameKind kind, std::string_view payload);
// The header, when its kind is `expected` and its length within that kind's bound.
Expected<FrameHeader, std::string> decode_header(const std::array<char, kFrameHeaderBytes>& bytes, FrameKind expected);

// A recognition request as the worker holds it: RecognitionRequest's fields, with the samples owned.
struct OwnedRecognitionRequest {
  std::vector<float> samples;
  std::optional<std::string> initial_prompt;
  std::string language;
  bool token_timestamps = false;
  RecognitionRequest view() const;
};

std::string encode_load(std::string_view model_path);
std::optional<std::string> decode_load(std::string_view payload);  // a non-empty, NUL-free path, else nothing

// The load's outcome: nothing when the model loaded, else the library's error name.
std::string encode_loaded(const std::optional<std::string>& failure);
Expected<std::optional<std::string>, std::string> decode_loaded(std::string_view payload);

std::string encode_recognize(const RecognitionRequest& request);
Expected<OwnedRecognitionRequest, std::string> decode_recognize(std::string_view payload);

// The run's `lost` is the application's own conclusion and never travels.
std::string encode_recognized(const RecognitionRun& run);
Expected<RecognitionRun, std::string> decode_recognized(std::string_view payload);

}  // namespace orlix::stt::worker
