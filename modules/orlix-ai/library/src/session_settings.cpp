#include "session_settings.h"

#include <cstddef>

namespace orlix::ai::onnx {

OrtStatus* share_cpu_arena(const OrtApi& api, OrtEnv* env) {
  OrtMemoryInfo* memory = nullptr;
  if (OrtStatus* status = api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory)) return status;
  const char* const keys[] = {"arena_extend_strategy"};
  const std::size_t same_as_requested = 1;
  OrtArenaCfg* arena = nullptr;
  OrtStatus* status = api.CreateArenaCfgV2(keys, &same_as_requested, 1, &arena);
  if (status == nullptr) status = api.CreateAndRegisterAllocator(env, memory, arena);
  if (arena != nullptr) api.ReleaseArenaCfg(arena);
  api.ReleaseMemoryInfo(memory);
  return status;
}

OrtStatus* apply_session_settings(const OrtApi& api, OrtSessionOptions* options, int threads) {
  if (OrtStatus* status = api.SetIntraOpNumThreads(options, threads)) return status;
  if (OrtStatus* status = api.SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL)) return status;
  // Between runs, and while a run waits on its slowest thread, the runtime's threads would otherwise spin for
  // work: that burns the cores which tokenise the next batch and pool the last one.
  if (OrtStatus* status = api.AddSessionConfigEntry(options, "session.intra_op.allow_spinning", "0")) return status;
  if (OrtStatus* status = api.AddSessionConfigEntry(options, "session.use_env_allocators", "1")) return status;
  // The memory pattern places a run's intermediate tensors in one block planned for its input shape, which an
  // arena grown by what is asked cannot reuse for a batch of another shape. Without it tensors are taken one by
  // one from the arena, which reuses freed ones whatever the shape.
  return api.DisableMemPattern(options);
}

}  // namespace orlix::ai::onnx
