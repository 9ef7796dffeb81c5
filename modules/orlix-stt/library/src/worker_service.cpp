/*
 * Answers requests read from one descriptor on the other until the input ends, a request is
 * malformed or an answer cannot be written. It reads a whole frame, acts on it and writes one
 * whole answer before the next read. The loaded model is kept between rounds, so a recognition
 * needs a successful load before it.
 */
#include "worker_service.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "orlix/stt/whisper/whisper_library_runtime.h"
#include "pipe_io.h"
#include "worker_protocol.h"

namespace orlix::stt::worker {

namespace {

constexpr int kEndOfInput = 0;
constexpr int kMalformedRequest = 2;
constexpr int kAnswerNotWritten = 3;

// The request's kind: the only two the application sends, anything else taken for the one it is not.
FrameKind request_kind(const std::array<char, kFrameHeaderBytes>& head) {
  // Kind 7 is read as Recognize, and decode_header then refuses it because 7 is not 2.
  std::uint32_t kind = 0;
  std::memcpy(&kind, head.data(), sizeof kind);
  return kind == static_cast<std::uint32_t>(FrameKind::Load) ? FrameKind::Load : FrameKind::Recognize;
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "orlix-stt-worker: malformed request: %s\n", why.c_str());
  return kMalformedRequest;
}

}  // namespace

int serve_requests(int in, int out) {
  const std::shared_ptr<WhisperRuntime> library = whisper_library_runtime();
  std::shared_ptr<WhisperModelHandle> model;
  for (;;) {
    std::array<char, kFrameHeaderBytes> head{};
    if (!read_exact(in, head.data(), head.size())) return kEndOfInput;
    auto header = decode_header(head, request_kind(head));
    if (!header) return refuse(header.error());
    std::string payload(header->length, '\0');
    if (!read_exact(in, payload.data(), payload.size())) return kEndOfInput;

    std::string answer;
    if (header->kind == FrameKind::Load) {
      auto path = decode_load(payload);
      if (!path) return refuse("a model path that is empty or holds a NUL");
      model.reset();  // one model's memory at a time
      auto loaded = library->load_model(*path, {});
      // A failed load is an answer, not an end: the loop goes on with no model held.
      std::optional<std::string> failure;
      if (loaded) model = std::move(*loaded);
      else failure = loaded.error().name;
      answer = encode_frame(FrameKind::Loaded, encode_loaded(failure));
    } else {
      auto request = decode_recognize(payload);
      if (!request) return refuse(request.error());
      if (!model) return refuse("a recognition before any model loaded");
      // decode_recognize copied the samples, so the raw bytes are given back before the run, which
      // would otherwise hold both.
      payload.clear();
      payload.shrink_to_fit();
      answer = encode_frame(FrameKind::Recognized, encode_recognized(model->recognize(request->view())));
    }
    if (!write_all(out, answer.data(), answer.size())) return kAnswerNotWritten;
  }
}

}  // namespace orlix::stt::worker
