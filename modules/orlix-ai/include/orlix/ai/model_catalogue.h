// The local text models the runner knows: where each one's files lie in the model cache folder and what its
// graph is read for. One row per model.
//   const ModelCatalogueEntry& e = catalogue_entry(TextModel::MultilingualE5Small);
//   auto onnx = cache_dir / e.folder / e.model_file;
#pragma once

#include <cstddef>
#include <string_view>

#include "orlix/ai/model_runner.h"

namespace orlix::ai {

struct ModelCatalogueEntry {
  TextModel model;
  std::string_view name;            // for log lines, e.g. "MultilingualE5Small"
  std::string_view folder;          // the model's folder inside the cache folder
  std::string_view model_file;      // the ONNX graph, relative to `folder`
  std::string_view tokenizer_file;  // the SentencePiece model, relative to `folder`
  std::string_view output_name;     // the graph output that is read
};

const ModelCatalogueEntry& catalogue_entry(TextModel model);

}  // namespace orlix::ai
