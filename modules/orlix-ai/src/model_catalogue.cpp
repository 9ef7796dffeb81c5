/*
 * Holds one fixed row per text model, with its names, file locations and output name, and looks
 * rows up by model. The returned reference points into static storage, so it stays valid for the
 * whole run.
 */
#include "orlix/ai/model_catalogue.h"

namespace orlix::ai {
namespace {

// A new TextModel needs a row here, or the lookup falls through to the first row. The graph and
// tokenizer each list two paths: the bare file name, and the same file under the model's folder.
constexpr std::array kCatalogue{
    ModelCatalogueEntry{.model = TextModel::MultilingualE5Small,
                        .name = "MultilingualE5Small",
                        .folder = "multilingual-e5-small",
                        .graph = {"model.onnx", "multilingual-e5-small/model.onnx"},
                        .tokenizer = {"sentencepiece.bpe.model", "multilingual-e5-small/sentencepiece.bpe.model"},
                        .output_name = "last_hidden_state"},
    ModelCatalogueEntry{.model = TextModel::BgeRerankerV2M3,
                        .name = "BGE-Reranker-v2-M3",
                        .folder = "bge-reranker-v2-m3",
                        .graph = {"model.onnx", "bge-reranker-v2-m3/model.onnx"},
                        .tokenizer = {"sentencepiece.bpe.model", "bge-reranker-v2-m3/sentencepiece.bpe.model"},
                        .output_name = "logits"},
};

}  // namespace

const ModelCatalogueEntry& catalogue_entry(TextModel model) {
  for (const auto& entry : kCatalogue) {
    if (entry.model == model) return entry;
  }
  return kCatalogue.front();  // unreachable: every TextModel has a row
}

}  // namespace orlix::ai
