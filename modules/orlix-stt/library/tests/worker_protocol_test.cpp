// The frames between the application and its speech worker: what goes over comes back the same (texts as raw
// bytes), and every malformed frame is refused whole, whichever byte is wrong.
#include "worker_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orlix::stt::worker {
namespace {

// The text's length is given as 5 so that the string takes exactly the space, "caf" and the lone
// lead byte 0xC3. The round trip and the cut test share this run.
RecognitionRun sample_run() {
  return RecognitionRun{
      .state_created = true,
      .return_code = 0,
      // Not UTF-8, a null text and an empty one: the bytes travel as the library gave them.
      .segments = {{std::string(" caf\xc3", 5), 0, 150}, {std::nullopt, 150, 320}, {std::string(), 320, 900000}},
      .language = "de",
  };
}

// Copies the value's bytes in the machine's own order, so the frames built from it match a decoder
// that reads numbers in that order. T fixes the width: bytes_of<std::uint32_t>(1) gives four
// bytes, and a type that is not trivially copyable must not be passed.
template <class T>
std::string bytes_of(T value) {
  std::string out(sizeof(T), '\0');
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

TEST(WorkerProtocol, RequestsAndAnswersComeBackAsTheyWent) {
  // Compared with == further down, without a tolerance: 1e-7f would become 0 if the samples went
  // over as 16-bit integers.
  const std::vector<float> samples = {0.0f, -1.0f, 0.5f, 1e-7f};
  const RecognitionRequest request{
      .samples = samples, .initial_prompt = "Vocabulary: Orlix.", .language = "auto", .token_timestamps = true};
  auto decoded = decode_recognize(encode_recognize(request));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->samples, samples);
  EXPECT_EQ(decoded->initial_prompt, "Vocabulary: Orlix.");
  EXPECT_EQ(decoded->language, "auto");
  EXPECT_TRUE(decoded->token_timestamps);
  // Leaves the prompt and the timestamps flag out. A missing prompt must come back as nullopt, not
  // as an empty string.
  auto without_prompt = decode_recognize(encode_recognize({.samples = samples, .language = "en"}));
  ASSERT_TRUE(without_prompt) << without_prompt.error();
  EXPECT_EQ(without_prompt->initial_prompt, std::nullopt);
  EXPECT_FALSE(without_prompt->token_timestamps);

  const RecognitionRun run = sample_run();
  auto answered = decode_recognized(encode_recognized(run));
  ASSERT_TRUE(answered) << answered.error();
  // Asserted, not just expected, because the loop indexes the decoded segments by the original's
  // count.
  ASSERT_EQ(answered->segments.size(), run.segments.size());
  for (std::size_t i = 0; i < run.segments.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answered->segments[i].text, run.segments[i].text);
    EXPECT_EQ(answered->segments[i].t0, run.segments[i].t0);
    EXPECT_EQ(answered->segments[i].t1, run.segments[i].t1);
  }
  EXPECT_EQ(answered->language, "de");
  EXPECT_TRUE(answered->state_created);
  EXPECT_FALSE(answered->lost);
  // A failed run carries no language and no segments, yet its return code must still arrive.
  auto failed = decode_recognized(encode_recognized({.state_created = false, .return_code = 7}));
  ASSERT_TRUE(failed) << failed.error();
  EXPECT_FALSE(failed->state_created);
  EXPECT_EQ(failed->return_code, 7);
  EXPECT_EQ(failed->language, std::nullopt);

  EXPECT_EQ(decode_load(encode_load("/models/ggml-base.bin")), "/models/ggml-base.bin");
  // Two layers: the outer result says whether the frame could be read, the inner optional holds
  // the name of a load failure. nullopt inside a good result therefore means the model loaded.
  auto loaded = decode_loaded(encode_loaded(std::nullopt));
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, std::nullopt);
  auto refused = decode_loaded(encode_loaded("InitError"));
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, "InitError");
}

// An answer cut anywhere, or with anything after it, is refused, never read as a shorter run.
TEST(WorkerProtocol, AnAnswerCutAnywhereOrLongerThanItSaysIsRefused) {
  const std::string whole = encode_recognized(sample_run());
  // Stops one short of the full size, so every proper prefix is tried, the empty one included. The
  // full frame is accepted in the round trip above.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(decode_recognized(std::string_view(whole).substr(0, size)));
  }
  EXPECT_FALSE(decode_recognized(whole + '\0'));

  // With three samples, some cuts fall exactly between two floats. Those leave whole samples
  // behind, so the refusal has to come from the stored count.
  const std::vector<float> samples(3, 0.25f);
  const std::string request = encode_recognize({.samples = samples, .language = "en"});
  for (std::size_t size = 0; size < request.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(decode_recognize(std::string_view(request).substr(0, size)));
  }
  EXPECT_FALSE(decode_recognize(request + "x"));
}

// Frames whose counts, flags or values cannot be what the other end wrote.
TEST(WorkerProtocol, GarbageIsRefusedWithWhatWasWrong) {
  // The nine bytes before the segment count: flags, return code and a language length of 0. Each
  // case that uses it goes on with the count.
  const std::string run_head = bytes_of<std::uint8_t>(1) + bytes_of<std::int32_t>(0) + bytes_of<std::uint32_t>(0);
  // Writes one segment in wire order: text flag, text length, text, both times. The length is the
  // text's real size, so a case built with it is wrong only in the value it names; "a" takes 1 + 4
  // + 1 + 8 + 8 = 22 bytes.
  const auto segment = [](std::uint8_t has_text, std::string text, std::int64_t t0, std::int64_t t1) {
    return bytes_of(has_text) + bytes_of(static_cast<std::uint32_t>(text.size())) + text + bytes_of(t0) + bytes_of(t1);
  };
  // The reason is compared word for word, so a frame refused for some other cause fails the test.
  // The language of 65 bytes is reported as truncated although all 65 are there: its length alone
  // gets it refused.
  const struct {
    const char* name;
    std::string payload;
    std::string why;
  } answers[] = {
      {"more segments than bytes", run_head + bytes_of<std::uint32_t>(0xFFFFFFFF), "4294967295 segments in 0 bytes"},
      {"a text longer than the frame", run_head + bytes_of<std::uint32_t>(1) + bytes_of<std::uint8_t>(1) +
                                            bytes_of<std::uint32_t>(1000) + std::string(16, 'a'),
       "truncated"},
      {"unknown flags", bytes_of<std::uint8_t>(8) + bytes_of<std::int32_t>(0) + bytes_of<std::uint32_t>(0) +
                            bytes_of<std::uint32_t>(0),
       "unknown answer flags 8"},
      {"a text flag that is neither", run_head + bytes_of<std::uint32_t>(1) + segment(2, "a", 0, 1),
       "segment 0 has text flag 2"},
      {"a negative time", run_head + bytes_of<std::uint32_t>(1) + segment(1, "a", -5, 1),
       "segment 0 has a negative time"},
      {"a language longer than any", bytes_of<std::uint8_t>(3) + bytes_of<std::int32_t>(0) +
                                         bytes_of<std::uint32_t>(65) + std::string(65, 'x') + bytes_of<std::uint32_t>(0),
       "truncated"},
  };
  for (const auto& c : answers) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_recognized(c.payload);
    // Ends the whole test on an accepted frame, since error() is read next; the cases after it are
    // then not run.
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.why);
  }

  const std::vector<float> one(1, 0.0f);
  const std::string good = encode_recognize({.samples = one, .language = "en"});
  // Each payload is built by a function called in the loop, under the trace that names its case.
  // The lambdas hold references to the locals above, which must outlive the loop. Only the refusal
  // is checked here, not its wording.
  const struct {
    const char* name;
    std::function<std::string()> payload;
  } requests[] = {
      {"no samples", [] { return encode_recognize({.language = "en"}); }},
      {"an empty language", [&] { return encode_recognize({.samples = one, .language = ""}); }},
      {"a NUL in the language", [&] { return encode_recognize({.samples = one, .language = std::string("e\0n", 3)}); }},
      {"a NUL in the prompt",
       [&] { return encode_recognize({.samples = one, .initial_prompt = std::string("a\0b", 3), .language = "en"}); }},
      {"unknown flags", [&] { return std::string(1, '\x04') + good.substr(1); }},
      {"a sample count beyond the bytes", [&] {
         std::string bad = good;
         // The last eight bytes are the sample count and the one sample. Raising the count's low
         // byte from 1 to 2 promises 8 bytes of samples where 4 remain.
         bad[bad.size() - 8] = 2;
         return bad;
       }},
  };
  for (const auto& c : requests) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_recognize(c.payload()));
  }

  EXPECT_FALSE(decode_load(""));
  // The length 4 keeps the NUL and the "b"; without it the string would end at "/a", an ordinary
  // path.
  EXPECT_FALSE(decode_load(std::string("/a\0b", 4)));
  EXPECT_FALSE(decode_loaded(""));
  // The first byte is 1 for loaded and 0 for a failure; 2 is neither.
  EXPECT_FALSE(decode_loaded(bytes_of<std::uint8_t>(2)));
  EXPECT_FALSE(decode_loaded(bytes_of<std::uint8_t>(0)));        // a failure without its name
  EXPECT_FALSE(decode_loaded(bytes_of<std::uint8_t>(1) + "x"));  // loaded, with more after it
}

TEST(WorkerProtocol, AHeaderIsTakenOnlyForTheKindDueAndWithinItsBound) {
  // Takes the kind from a real frame and overwrites the length after it, so a length over the
  // bound can be tested without a payload of that size.
  const auto header = [](FrameKind kind, std::uint32_t length) {
    std::array<char, kFrameHeaderBytes> bytes{};
    const std::string frame = encode_frame(kind, "");
    std::memcpy(bytes.data(), frame.data(), 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    return bytes;
  };
  // The bound itself is still accepted; the cases below go one byte over it.
  auto at_bound = decode_header(header(FrameKind::Recognized, kMaxRecognizedPayload), FrameKind::Recognized);
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ(at_bound->length, kMaxRecognizedPayload);
  // In the last case "garb", read as a little-endian number, is 0x62726167, or 1651663207. The
  // "age!" after it would also be far too long, but the kind is what gets reported.
  const struct {
    const char* name;
    std::array<char, kFrameHeaderBytes> bytes;
    FrameKind due;
    std::string why;
  } cases[] = {
      {"another kind", header(FrameKind::Loaded, 1), FrameKind::Recognized, "a frame of kind 3 where 4 was due"},
      {"an answer over its bound", header(FrameKind::Recognized, kMaxRecognizedPayload + 1), FrameKind::Recognized,
       "a frame of 67108865 bytes"},
      {"a load answer over its bound", header(FrameKind::Loaded, kMaxPathPayload + 1), FrameKind::Loaded,
       "a frame of 65537 bytes"},
      {"no kind at all", {'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'}, FrameKind::Loaded,
       "a frame of kind 1651663207 where 3 was due"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_header(c.bytes, c.due);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.why);
  }
}

}  // namespace
}  // namespace orlix::stt::worker
