// How this library sets ONNX Runtime up for its models, in one place, so that the embedding benchmark's raw
// session runs the graph exactly as the product does.
//   if (auto* status = share_cpu_arena(*api, env)) ...;            // once, on the process's environment
//   if (auto* status = apply_session_settings(*api, options, 4)) ...;  // before each CreateSession
// Both return ONNX Runtime's status: nullptr on success, else a failure the caller owns.
#pragma once

#include <onnxruntime_c_api.h>

namespace orlix::ai::onnx {

// Registers the CPU memory arena that every session set up by apply_session_settings() allocates from: it grows
// by exactly what a run asks for. The runtime's own arena grows by doubling, and a batch shorter than the ones
// before (the last of a long call) then made it take tens of megabytes more. Registering again replaces the
// arena for the sessions opened afterwards.
OrtStatus* share_cpu_arena(const OrtApi& api, OrtEnv* env);

// `threads` compute threads, every graph optimisation, no spinning between runs, the arena of share_cpu_arena()
// and no memory pattern.
OrtStatus* apply_session_settings(const OrtApi& api, OrtSessionOptions* options, int threads);

}  // namespace orlix::ai::onnx
