// Opens a model's graph and tokenizer from its folder in the cache folder, first fetching the files that are
// missing when the runner has downloads (see onnx_model_runner.h for the guarantees).
//   ModelFileLoader loader({.files = downloader, .base_url = base});
//   auto files = loader.load({.model = TextModel::MultilingualE5Small, .cache_dir = dir});
// Safe from several threads: loads of one model that fetch run one at a time.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "orlix/ai/model_catalogue.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/core/expected.h"
#include "ort_session.h"
#include "sentencepiece_tokenizer.h"

namespace orlix::ai::onnx {

struct LoadedFiles {
  std::unique_ptr<Session> session;
  std::unique_ptr<SentencePieceTokenizer> tokenizer;
};

class ModelFileLoader {
 public:
  explicit ModelFileLoader(ModelDownloads downloads);

  // The opened files of `options.model`. Failures:
  //   "model files missing from cache: {paths}"   without downloads
  //   "Failed to fetch {host path}: {error}"      the download failed (status, cut body, stall, ...) or
  //                                               options.stop was requested during it
  //   "Downloaded {host path} does not load: {}"  the fetched file is not a graph or a tokenizer
  //   "Failed to load {path}: {}"                 a file that was already in the cache does not load
  Expected<LoadedFiles, std::string> load(const ModelLoadOptions& options);

 private:
  class FetchedFiles;
  template <class Loaded>
  using Opener = Expected<std::unique_ptr<Loaded>, std::string> (*)(const std::filesystem::path&);

  Expected<LoadedFiles, std::string> fetch_and_open(const ModelCatalogueEntry& entry, const ModelLoadOptions& options);
  // The file opened from the cache, fetched first when it is missing.
  template <class Loaded>
  Expected<std::unique_ptr<Loaded>, std::string> obtain(const ModelCatalogueEntry& entry, const ModelFile& file,
                                                        const ModelLoadOptions& options, FetchedFiles& fetched,
                                                        Opener<Loaded> open);

  ModelDownloads downloads_;
  std::array<std::mutex, 2> fetching_;  // one per TextModel, held while a load fetches that model's files
};

}  // namespace orlix::ai::onnx
