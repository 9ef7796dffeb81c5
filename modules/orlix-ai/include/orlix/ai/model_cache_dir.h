// The folder where the local embedding and reranking models keep their files, shared by both.
//   auto dir = resolve_model_cache_dir();   // e.g. ~/.cache/orlix/onnx-models
#pragma once

#include <filesystem>
#include <string_view>

namespace orlix::ai {

// Overrides the folder when set to a non-blank value (the value is used exactly as given).
inline constexpr std::string_view kEmbeddingCacheDirVariable = "ORLIX_EMBEDDING_CACHE_DIR";

// The model cache folder; never fails, and is safe from any thread.
// - ORLIX_EMBEDDING_CACHE_DIR, when it is valid UTF-8 and not blank: its untrimmed value; nothing is created.
// - Otherwise $XDG_CACHE_HOME (when set and absolute) or ~/.cache, then "orlix/onnx-models", created with its
//   parents; without a home folder the base is the temporary folder.
// - When that cannot be created: "orlix-onnx-models-<uid>" in the temporary folder, created 0700, with the
//   warning "Could not create model cache dir: {}; falling back to temp dir". The name is per user, and a
//   folder of that name that is not a directory of this user is refused (another local user could otherwise
//   plant model files there): then a new private folder beside it is used. When even the fallback cannot be
//   made, "Could not create fallback model cache dir: {}" is logged and its path returned anyway.
std::filesystem::path resolve_model_cache_dir();

}  // namespace orlix::ai
