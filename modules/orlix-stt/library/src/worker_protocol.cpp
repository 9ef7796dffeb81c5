/*
 * Turns requests and answers into bytes and back for both ends of the pipes. Encoders append
 * numbers and length-prefixed texts in a set order, and the matching decoder reads them back in
 * that same order, so a change to one needs the same change to its partner. Decoders check counts
 * and lengths against the bytes present before they reserve or copy, and a failure yields no
 * partly filled result.
 */
#include "worker_protocol.h"

#include <fmt/format.h>

#include <cstring>
#include <utility>

namespace orlix::stt::worker {

namespace {

// Bits of the first payload byte. The request pair and the answer pair reuse the values 1 and 2,
// so a flag means something only together with its frame's kind.
constexpr std::uint8_t kTokenTimestamps = 1;
constexpr std::uint8_t kHasPrompt = 2;
constexpr std::uint8_t kStateCreated = 1;
constexpr std::uint8_t kHasLanguage = 2;
constexpr std::size_t kMaxLanguageBytes = 64;
// A segment's smallest encoding: its text flag, text length and two times.
constexpr std::size_t kSegmentHeadBytes = 1 + 4 + 8 + 8;

class PayloadWriter {
 public:
  template <class T>
  void put(T value) {
    // The value's own memory goes out, so its type sets the width on the wire; the casts at the
    // calls are there to fix that width.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out_.append(bytes, sizeof(T));
  }
  void text(std::string_view s) {
    put(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads a payload front to back; every read fails once the payload is short, and the decoders refuse bytes left
// over, so a frame is taken whole or not at all.
class PayloadReader {
 public:
  // Only a view is kept: the payload must outlive the reader.
  explicit PayloadReader(std::string_view payload) : rest_(payload) {}
  template <class T>
  bool get(T& value) {
    if (rest_.size() < sizeof(T)) return false;
    std::memcpy(&value, rest_.data(), sizeof(T));
    rest_.remove_prefix(sizeof(T));
    return true;
  }
  bool text(std::string& out, std::size_t max) {
    std::uint32_t size = 0;
    if (!get(size) || size > max || size > rest_.size()) return false;
    out.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  std::size_t left() const { return rest_.size(); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

constexpr std::string_view kTruncated = "truncated";

}  // namespace

std::uint32_t max_payload(FrameKind kind) {
  switch (kind) {
    case FrameKind::Load:
    case FrameKind::Loaded: return kMaxPathPayload;
    case FrameKind::Recognize: return kMaxRecognizePayload;
    case FrameKind::Recognized: return kMaxRecognizedPayload;
  }
  return 0;
}

std::string encode_frame(FrameKind kind, std::string_view payload) {
  PayloadWriter w;
  w.put(static_cast<std::uint32_t>(kind));
  // The length has 32 bits, so payloads must stay below 4 GiB; the application refuses a
  // recognition over its 1 GiB bound before it gets here.
  w.put(static_cast<std::uint32_t>(payload.size()));
  std::string frame = w.take();
  frame.append(payload);
  return frame;
}

Expected<FrameHeader, std::string> decode_header(const std::array<char, kFrameHeaderBytes>& bytes, FrameKind expected) {
  PayloadReader r(std::string_view(bytes.data(), bytes.size()));
  std::uint32_t kind = 0;
  FrameHeader header;
  // These two reads cannot fail: the array's 8 bytes are exactly the two 32-bit fields.
  r.get(kind);
  r.get(header.length);
  if (kind != static_cast<std::uint32_t>(expected)) {
    return fmt::format("a frame of kind {} where {} was due", kind, static_cast<std::uint32_t>(expected));
  }
  header.kind = expected;
  if (header.length > max_payload(expected)) return fmt::format("a frame of {} bytes", header.length);
  return header;
}

RecognitionRequest OwnedRecognitionRequest::view() const {
  // The samples are lent, not copied, so this object has to outlive the view. No stop is set, as a
  // stop does not travel: the application kills the worker instead.
  return RecognitionRequest{
      .samples = samples, .initial_prompt = initial_prompt, .language = language, .token_timestamps = token_timestamps};
}

std::string encode_load(std::string_view model_path) { return std::string(model_path); }

std::optional<std::string> decode_load(std::string_view payload) {
  if (payload.empty() || has_nul(payload)) return std::nullopt;
  return std::string(payload);
}

std::string encode_loaded(const std::optional<std::string>& failure) {
  PayloadWriter w;
  // 1 alone means loaded; 0 is followed by the name, which runs to the payload's end and so needs
  // no length.
  w.put(static_cast<std::uint8_t>(failure ? 0 : 1));
  std::string out = w.take();
  if (failure) out += *failure;
  return out;
}

Expected<std::optional<std::string>, std::string> decode_loaded(std::string_view payload) {
  PayloadReader r(payload);
  std::uint8_t loaded = 0;
  if (!r.get(loaded) || loaded > 1) return std::string("a load answer that is neither loaded nor failed");
  if (loaded == 1) {
    if (r.left() != 0) return std::string("a load answer with bytes after it");
    return std::optional<std::string>();
  }
  if (r.left() == 0) return std::string("a load failure without its name");
  return std::optional<std::string>(std::string(r.rest()));
}

std::string encode_recognize(const RecognitionRequest& request) {
  PayloadWriter w;
  std::uint8_t flags = 0;
  if (request.token_timestamps) flags |= kTokenTimestamps;
  // The bit tells no prompt from an empty one, since both are written as a text of length 0.
  if (request.initial_prompt) flags |= kHasPrompt;
  w.put(flags);
  w.text(request.language);
  w.text(request.initial_prompt.value_or(""));
  w.put(static_cast<std::uint32_t>(request.samples.size()));
  std::string out = w.take();
  // With language "en" and no prompt, 1 byte of flags, 4 + 2 for the language, 4 for the prompt's
  // length and 4 for the count make 15 bytes; 16000 samples add 64000, giving 64015.
  out.append(reinterpret_cast<const char*>(request.samples.data()), request.samples.size_bytes());
  return out;
}

Expected<OwnedRecognitionRequest, std::string> decode_recognize(std::string_view payload) {
  PayloadReader r(payload);
  OwnedRecognitionRequest request;
  std::uint8_t flags = 0;
  std::string prompt;
  std::uint32_t count = 0;
  if (!r.get(flags) || !r.text(request.language, kMaxLanguageBytes) || !r.text(prompt, kMaxPathPayload) ||
      !r.get(count)) {
    return std::string(kTruncated);
  }
  if ((flags & ~(kTokenTimestamps | kHasPrompt)) != 0) return fmt::format("unknown request flags {}", flags);
  if (request.language.empty() || has_nul(request.language) || has_nul(prompt)) {
    return std::string("a language or prompt that is empty or holds a NUL");
  }
  // The samples must fill the rest exactly: 16000 need 64000 bytes, no more and no fewer. The
  // product is taken in std::size_t, so a count of 2^30 does not wrap to 0 as it would in 32 bits.
  if (count == 0 || r.left() != std::size_t{count} * sizeof(float)) {
    return fmt::format("{} samples in {} bytes", count, r.left());
  }
  request.samples.resize(count);
  // Copied bytewise, as the samples start at an offset that need not be aligned for float.
  std::memcpy(request.samples.data(), r.rest().data(), r.left());
  request.token_timestamps = (flags & kTokenTimestamps) != 0;
  if ((flags & kHasPrompt) != 0) request.initial_prompt = std::move(prompt);
  return request;
}

std::string encode_recognized(const RecognitionRun& run) {
  PayloadWriter w;
  std::uint8_t flags = 0;
  if (run.state_created) flags |= kStateCreated;
  if (run.language) flags |= kHasLanguage;
  w.put(flags);
  w.put(static_cast<std::int32_t>(run.return_code));
  w.text(run.language.value_or(""));
  w.put(static_cast<std::uint32_t>(run.segments.size()));
  for (const RawSegment& segment : run.segments) {
    // As with the language, a flag keeps a missing text apart from an empty one.
    w.put(static_cast<std::uint8_t>(segment.text ? 1 : 0));
    w.text(segment.text.value_or(""));
    w.put(segment.t0);
    w.put(segment.t1);
  }
  return w.take();
}

Expected<RecognitionRun, std::string> decode_recognized(std::string_view payload) {
  PayloadReader r(payload);
  RecognitionRun run;
  std::uint8_t flags = 0;
  std::int32_t code = 0;
  std::string language;
  std::uint32_t count = 0;
  if (!r.get(flags) || !r.get(code) || !r.text(language, kMaxLanguageBytes) || !r.get(count)) {
    return std::string(kTruncated);
  }
  if ((flags & ~(kStateCreated | kHasLanguage)) != 0) return fmt::format("unknown answer flags {}", flags);
  // Holds the reservation below to what the payload could contain: 42 bytes left allow two
  // segments of at least 21 bytes, so a count of 3 is refused here.
  if (count > r.left() / kSegmentHeadBytes) return fmt::format("{} segments in {} bytes", count, r.left());
  run.state_created = (flags & kStateCreated) != 0;
  run.return_code = code;
  if ((flags & kHasLanguage) != 0) run.language = std::move(language);
  run.segments.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    RawSegment segment;
    std::uint8_t has_text = 0;
    std::string text;
    if (!r.get(has_text) || !r.text(text, kMaxRecognizedPayload) || !r.get(segment.t0) || !r.get(segment.t1)) {
      return std::string(kTruncated);
    }
    if (has_text > 1) return fmt::format("segment {} has text flag {}", i, has_text);
    if (segment.t0 < 0 || segment.t1 < 0) return fmt::format("segment {} has a negative time", i);
    if (has_text == 1) segment.text = std::move(text);
    run.segments.push_back(std::move(segment));
  }
  // Bytes left over mean the count and the contents disagree, so the whole answer is refused.
  if (r.left() != 0) return fmt::format("{} bytes after the last segment", r.left());
  return run;
}

}  // namespace orlix::stt::worker
