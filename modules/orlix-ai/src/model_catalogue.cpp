#include "orlix/ai/model_catalogue.h"

#include <array>

namespace orlix::ai {
namespace {

constexpr std::array kCatalogue{
    ModelCatalogueEntry{TextModel::MultilingualE5Small, "MultilingualE5Small", "multilingual-e5-small",
                        "model.onnx", "sentencepiece.bpe.model", "last_hidden_state"},
    ModelCatalogueEntry{TextModel::BgeRerankerV2M3, "BGE-Reranker-v2-M3", "bge-reranker-v2-m3", "model.onnx",
                        "sentencepiece.bpe.model", "logits"},
};

}  // namespace

const ModelCatalogueEntry& catalogue_entry(TextModel model) {
  for (const auto& entry : kCatalogue) {
    if (entry.model == model) return entry;
  }
  return kCatalogue.front();  // unreachable: every TextModel has a row
}

}  // namespace orlix::ai
