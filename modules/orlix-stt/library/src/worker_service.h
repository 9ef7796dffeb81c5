// The speech worker's side of its pipes: reads each request frame from `in`, loads a model or recognises the
// samples with the library in this process (whisper_library_runtime()), and writes one answer frame to `out`.
// Returns at the end of its input, and at a request that is not a well-formed frame (its caller then ends, which
// its application reads as a lost worker). The worker keeps one model: a load replaces it.
#pragma once

namespace orlix::stt::worker {

// The exit code: 0 at the end of input, 2 after a malformed request, 3 when an answer could not be written.
int serve_requests(int in, int out);

}  // namespace orlix::stt::worker
