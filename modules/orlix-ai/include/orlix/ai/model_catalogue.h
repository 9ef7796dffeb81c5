// The local text models the runner knows, one row per model: its files in the model cache folder, where each
// file lies on the model host (after the base URL of the speech models' host, ORLIX_MODEL_BASE_URL), and
// what its graph is read for.
//   const ModelCatalogueEntry& e = catalogue_entry(TextModel::MultilingualE5Small);
//   auto onnx = cache_dir / e.folder / e.graph.name;           // .../multilingual-e5-small/model.onnx
//   auto url = base_url + std::string(e.graph.host_path);      // .../multilingual-e5-small/model.onnx
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "orlix/ai/model_runner.h"

namespace orlix::ai {

struct ModelFile {
  std::string_view name;       // inside the model's folder in the cache folder
  std::string_view host_path;  // after the model host's base URL
};

struct ModelCatalogueEntry {
  TextModel model;
  std::string_view name;         // for log lines, e.g. "MultilingualE5Small"
  std::string_view folder;       // the model's folder inside the cache folder
  ModelFile graph;               // the ONNX graph
  ModelFile tokenizer;           // the SentencePiece model
  std::string_view output_name;  // the graph output that is read

  std::array<ModelFile, 2> files() const { return {graph, tokenizer}; }
};

const ModelCatalogueEntry& catalogue_entry(TextModel model);

}  // namespace orlix::ai
