// The model runner on ONNX Runtime (CPU provider) with SentencePiece tokenising. A model loads from its folder
// in the cache folder (see model_catalogue.h): the ONNX graph and the SentencePiece model.
//   auto runner = ai::onnx::make_onnx_model_runner(model_base_url);   // the speech models' host
//   auto embedder = ai::Embedder::create(*runner);    // fetches the model's missing files on a first run
// A runner with downloads fetches each missing file from its host path after the base URL, one model at a
// time (a second load of the same model waits, then finds the files). Each file arrives under its temporary
// name, must have its declared length and must load before it takes its own name; a load that fails removes
// every file it fetched, so a model folder only gains complete, loadable models. A load whose stop token is
// requested gives its download up at once and fails the same way, the next load fetching the model afresh.
// onnx_model_runner() fetches nothing: files that are not there fail the load with "model files missing from
// cache: {paths}".
// ONNX Runtime itself is loaded by the first model load (the copy the build fetched, or one in LD_LIBRARY_PATH);
// when it cannot be, every load fails with the loader's reason, and a runner with downloads fetches nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orlix/ai/model_runner.h"

namespace orlix::net {
class FileDownloader;
}

namespace orlix::ai::onnx {

struct ModelDownloads {
  // Fetches the files (its timeouts apply to every request). Null: nothing is fetched.
  std::shared_ptr<net::FileDownloader> files;
  // The model host's base URL; a catalogue file's address is this, a slash, then its host path.
  std::string base_url;
  // Runs when a load starts waiting for another load of the same model that is fetching its files.
  std::function<void(TextModel)> on_wait;
};

// A runner that fetches missing model files as `downloads` says. Safe from any thread.
std::shared_ptr<ModelRunner> make_onnx_model_runner(ModelDownloads downloads);
// A runner that fetches missing model files from `base_url` over a downloader of its own (the curl client,
// the downloader's default connect and stall timeouts).
std::shared_ptr<ModelRunner> make_onnx_model_runner(std::string base_url);

// The process-wide runner that only reads the cache folder. Safe from any thread.
std::shared_ptr<ModelRunner> onnx_model_runner();

}  // namespace orlix::ai::onnx
