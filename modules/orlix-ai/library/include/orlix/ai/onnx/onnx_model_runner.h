// The model runner on ONNX Runtime (CPU provider) with SentencePiece tokenising. A model loads from its folder
// in the cache folder (see model_catalogue.h): the ONNX graph and the SentencePiece model. Files that are not
// there fail the load with "model files missing from cache: {paths}"; nothing is fetched.
//   auto embedder = ai::Embedder::create(*ai::onnx::onnx_model_runner());
// The runtime's shared object lives in the build folder and is found through the binaries' RUNPATH.
#pragma once

#include <memory>

#include "orlix/ai/model_runner.h"

namespace orlix::ai::onnx {

// The process-wide runner. Safe from any thread.
std::shared_ptr<ModelRunner> onnx_model_runner();

}  // namespace orlix::ai::onnx
