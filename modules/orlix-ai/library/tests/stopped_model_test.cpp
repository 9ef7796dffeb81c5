// Models on the real runner over the stand-in models, loaded with a stop token: once it is requested, a call
// fails as stopped, whether it had not begun (ONNX Runtime's terminate flag ends the run it starts) or was
// working through its batches; a model loaded without a token goes on as before.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "orlix/ai/model_catalogue.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/core/testing/log_capture.h"
#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

using testing::TextModelCache;

// One model call over `texts` in batches of `batch`: "ok:" and the count of vectors or scores, or the failure.
using ModelCall = std::function<std::string(const std::vector<std::string>& texts, std::size_t batch)>;

template <class T>
std::string outcome(const Expected<std::vector<T>, std::string>& result) {
  return result ? "ok:" + std::to_string(result->size()) : result.error();
}

struct StoppedCase {
  const char* name;
  TextModel model;
  const char* folder;
  const char* batch_line;  // the debug line logged before each batch's run
  friend void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }
};

class StoppedModelTest : public ::testing::TestWithParam<StoppedCase> {
 protected:
  ModelCall load(std::stop_token stop) {
    const ModelLoadOptions options{.model = GetParam().model, .cache_dir = cache_.path(), .stop = std::move(stop)};
    if (GetParam().model == TextModel::MultilingualE5Small) {
      auto model = onnx_model_runner()->load_embedding_model(options);
      EXPECT_TRUE(model) << model.error();
      if (!model) return {};
      return [model = std::shared_ptr<EmbeddingModel>(std::move(*model))](const std::vector<std::string>& texts,
                                                                          std::size_t batch) {
        return outcome(model->embed(texts, batch));
      };
    }
    auto model = onnx_model_runner()->load_reranking_model(options);
    EXPECT_TRUE(model) << model.error();
    if (!model) return {};
    return [model = std::shared_ptr<RerankingModel>(std::move(*model))](const std::vector<std::string>& texts,
                                                                       std::size_t batch) {
      return outcome(model->rerank("When is the deadline?", texts, false, batch));
    };
  }

  TextModelCache cache_{GetParam().folder, GetParam().folder};
};

TEST_P(StoppedModelTest, ACallAfterTheTokenIsRequestedFailsAsStopped) {
  std::stop_source stop;
  const ModelCall stopped = load(stop.get_token());
  const ModelCall unstoppable = load({});
  ASSERT_TRUE(stopped && unstoppable);
  const std::vector<std::string> texts = {"Buy milk", "The deadline is Friday"};
  ASSERT_EQ(stopped(texts, 16), "ok:2");

  stop.request_stop();
  EXPECT_EQ(stopped(texts, 16), kModelRunStoppedText);
  EXPECT_EQ(unstoppable(texts, 16), "ok:2");
}

TEST_P(StoppedModelTest, ALongCallEndsWithinItsBatchOnceTheTokenIsRequested) {
  std::stop_source stop;
  const ModelCall call = load(stop.get_token());
  ASSERT_TRUE(call);
  constexpr std::size_t kBatches = 400;
  std::string text;
  while (text.size() < 2000) text += "La revue trimestrielle a montré que les ventes ont augmenté. ";
  const std::vector<std::string> texts(kBatches * 4, text);
  log::testing::LogCapture logs("orlix_ai::onnx");

  auto ran = std::async(std::launch::async, [&] { return call(texts, 4); });
  // Bounded only so that a call that never reaches its first batch fails here instead of hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (logs.count_starting_with(GetParam().batch_line) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop.request_stop();
  EXPECT_EQ(ran.get(), kModelRunStoppedText);
  EXPECT_LT(logs.count_starting_with(GetParam().batch_line), kBatches) << "every batch ran";
}

INSTANTIATE_TEST_SUITE_P(Models, StoppedModelTest,
                         ::testing::Values(StoppedCase{"Embedding", TextModel::MultilingualE5Small,
                                                       "multilingual-e5-small", "Embedding batch of 4 texts"},
                                           StoppedCase{"Reranking", TextModel::BgeRerankerV2M3,
                                                       "bge-reranker-v2-m3", "Scoring batch of 4 pairs"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::ai::onnx
