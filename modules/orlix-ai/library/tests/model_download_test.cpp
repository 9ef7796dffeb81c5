// The runner with downloads, from an empty cache folder, against the loopback model host that serves the
// stand-in models: what a first load fetches, what every failed fetch leaves (nothing), and one fetch for two
// loads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <set>
#include <string>
#include <vector>

#include "orlix/ai/embedder.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/ai/reranker.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/file_downloader.h"
#include "orlix/net/testing/fake_model_host.h"
#include "text_model_cache.h"

namespace orlix::ai::onnx {
namespace {

using net::testing::FakeModelHost;
using testing::TextModelCache;

// Each path serves twice: as the address below the host's base and as the file's place below the
// cache folder.
constexpr const char* kGraph = "multilingual-e5-small/model.onnx";
constexpr const char* kTokenizer = "multilingual-e5-small/sentencepiece.bpe.model";

// Binary mode keeps the bytes as they are, so the results can be compared or served again. A file
// that cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `folder`, as paths relative to it.
std::set<std::string> files_below(const std::filesystem::path& folder) {
  // A sorted set, because directory iteration has no fixed order. Folders are left out, so a model
  // folder with nothing in it counts as no files.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

// The real client, except that the reply whose address ends in `stalled` stops after its first chunk with
// the timeout error the client gives once a body has sent nothing for the stall timeout, without the wait.
class StallingHttpClient final : public net::HttpClient {
 public:
  // Empty means that every request goes through unchanged. It is a plain string without a lock, so
  // tests set it while no load is running.
  std::string stalled;

  Result<net::HttpResponse> send_streamed(const net::HttpRequest& request, const net::HttpStreamSink& sink,
                                          std::stop_token stop) override {
    // The empty test has to be there: every address ends with the empty string, so without it all
    // requests would stall.
    if (stalled.empty() || !request.url.ends_with(stalled)) return inner_.send_streamed(request, sink, stop);
    // A stop source of its own lets the sink end the transfer after one chunk, which the caller's
    // token does not allow. The callback passes the caller's own stop on to it.
    std::stop_source cut;
    std::stop_callback forward(stop, [&cut] { cut.request_stop(); });
    bool chunk_seen = false;
    const net::HttpStreamSink first_chunk_only{.on_head = sink.on_head, .on_chunk = [&](std::string_view chunk) {
                                                 // Chunks may still arrive between the stop request
                                                 // and the end of the transfer; they are dropped so
                                                 // that the caller's sink sees exactly one at most.
                                                 if (chunk_seen) return;
                                                 chunk_seen = true;
                                                 sink.on_chunk(chunk);
                                                 cut.request_stop();
                                               }};
    (void)inner_.send_streamed(request, first_chunk_only, cut.get_token());
    // The inner result is ignored, so the caller gets this timeout however the transfer ended.
    return error::Error::timeout("GET " + request.url + ": Operation too slow");
  }

 private:
  net::CurlHttpClient inner_;
};

class ModelDownloadTest : public ::testing::Test {
 protected:
  // The stand-in model `fixture` on the host under the catalogue paths of the folder `model_folder`.
  void serve_model(const std::string& fixture, const std::string& model_folder) {
    host_.serve(model_folder + "/model.onnx", read_all(testing::fixture_folder(fixture) / "model.onnx"));
    host_.serve(model_folder + "/sentencepiece.bpe.model",
                read_all(testing::fixture_folder(fixture) / "sentencepiece.bpe.model"));
  }

  std::shared_ptr<ModelRunner> make_runner() {
    // Every call gives a new runner with its own downloader over the shared client. The wait
    // callback holds `this`, so a runner must not load after the fixture is gone.
    return make_onnx_model_runner({.files = std::make_shared<net::FileDownloader>(http_),
                                   .base_url = host_.base_url(),
                                   .on_wait = [this](TextModel) { waiting_.count_down(); }});
  }

  FakeModelHost host_;
  TextModelCache cache_;  // empty
  std::shared_ptr<StallingHttpClient> http_ = std::make_shared<StallingHttpClient>();
  // Counted down by on_wait. It starts at 1 and a latch must not be counted below zero, so a test
  // can afford one wait in all.
  std::latch waiting_{1};
};

TEST_F(ModelDownloadTest, AFirstLoadFetchesEveryFileWithProgressAndLaterLoadsReadTheCache) {
  serve_model("multilingual-e5-small", "multilingual-e5-small");
  serve_model("bge-reranker-v2-m3", "bge-reranker-v2-m3");
  // Made before the first load, whose log lines are checked further down.
  log::testing::LogCapture logs("orlix_");

  auto embedder = Embedder::create(*make_runner());
  ASSERT_TRUE(embedder) << embedder.error().to_string();
  auto reranker = Reranker::create(*make_runner());
  ASSERT_TRUE(reranker) << reranker.error().to_string();

  // Compares the whole set, so a leftover temporary file would fail this as well as a missing
  // model file.
  EXPECT_EQ(files_below(cache_.path()),
            (std::set<std::string>{kGraph, kTokenizer, "bge-reranker-v2-m3/model.onnx",
                                   "bge-reranker-v2-m3/sentencepiece.bpe.model"}));
  EXPECT_EQ(read_all(cache_.path() / kGraph),
            read_all(testing::fixture_folder("multilingual-e5-small") / "model.onnx"));
  auto vector = (*embedder)->embed_sync("Buy milk");
  ASSERT_TRUE(vector) << vector.error().to_string();
  EXPECT_EQ(vector->size(), Embedder::kDimension);
  auto hits = (*reranker)->rerank("deadline?", std::vector<std::string>{"Friday", "Monday"});
  ASSERT_TRUE(hits) << hits.error().to_string();
  EXPECT_EQ(hits->size(), 2u);

  EXPECT_TRUE(logs.has("Downloaded MultilingualE5Small file multilingual-e5-small/model.onnx"));
  // At 100% the bytes done and the total are the same number, the size of the graph now in the
  // cache.
  EXPECT_TRUE(logs.has("Download progress: 100% (" +
                       std::to_string(std::filesystem::file_size(cache_.path() / kGraph)) + " / " +
                       std::to_string(std::filesystem::file_size(cache_.path() / kGraph)) + " bytes)"));

  // Another runner finds the files and asks the host for nothing.
  ASSERT_TRUE(Embedder::create(*make_runner()));
  ASSERT_TRUE(Reranker::create(*make_runner()));
  // The counts cover the loads of all runners so far: one request from the first embedder and none
  // from the second.
  for (const auto& path : {kGraph, kTokenizer}) EXPECT_EQ(host_.requests_for(path), 1u) << path;
  EXPECT_EQ(host_.requests_for("bge-reranker-v2-m3/model.onnx"), 1u);
}

TEST_F(ModelDownloadTest, EveryFailedFetchLeavesNoFileAndTheNextLoadFetchesAgain) {
  const std::string graph = read_all(testing::fixture_folder("multilingual-e5-small") / "model.onnx");
  const std::string tokenizer = read_all(testing::fixture_folder("multilingual-e5-small") / "sentencepiece.bpe.model");
  const struct Case {
    const char* name;
    // Called after both good files are on the host, so a case changes just the one thing it is
    // about.
    std::function<void(FakeModelHost&, StallingHttpClient&)> break_host;
    // Cut off before the part that varies, such as the host's address or the loader's own message.
    std::string expect;  // part of the display text
    // The tokenizer is fetched and checked first, so a bad one leaves this at 0. Where the graph
    // itself fails it is 1, which also shows that a load does not retry by itself.
    std::size_t graph_requests;
  } cases[] = {
      {"a truncated graph",
       [&](FakeModelHost& host, StallingHttpClient&) { host.send_short(kGraph, graph, graph.size() / 2); },
       "Failed to fetch multilingual-e5-small/model.onnx: Network error: Download incomplete: ", 1},
      {"no graph on the host", [](FakeModelHost& host, StallingHttpClient&) { host.fail(kGraph, 404); },
       "Failed to fetch multilingual-e5-small/model.onnx: Network error: Download failed with status: 404", 1},
      {"a graph that does not load",
       [](FakeModelHost& host, StallingHttpClient&) { host.serve(kGraph, "<html>Moved to a new home</html>"); },
       "Downloaded multilingual-e5-small/model.onnx does not load: ", 1},
      {"a graph that stalls",
       [](FakeModelHost&, StallingHttpClient& http) { http.stalled = kGraph; },
       "Failed to fetch multilingual-e5-small/model.onnx: Network error: Failed to download chunk: GET ", 1},
      {"a tokenizer that does not load, before the graph is asked for",
       [](FakeModelHost& host, StallingHttpClient&) { host.serve(kTokenizer, "not a tokenizer"); },
       "Downloaded multilingual-e5-small/sentencepiece.bpe.model does not load: ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Host, cache and client are new for each case and used in place of the fixture's, so request
    // counts start at zero and no file is left from the case before.
    FakeModelHost host;
    TextModelCache cache;
    auto http = std::make_shared<StallingHttpClient>();
    host.serve(kGraph, graph);
    host.serve(kTokenizer, tokenizer);
    c.break_host(host, *http);
    // Kept for both loads of the case: the second one shows that a runner does not hold on to an
    // earlier failure.
    const auto runner =
        make_onnx_model_runner({.files = std::make_shared<net::FileDownloader>(http), .base_url = host.base_url()});

    auto failed = Embedder::create(*runner);
    ASSERT_FALSE(failed);
    const auto text = failed.error().to_string();
    // rfind from position 0 can match only at the start, so this checks the prefix, while the next
    // line looks for the case's text anywhere.
    EXPECT_EQ(text.rfind("AI processing error: Failed to initialize embedding model (ONNX Runtime): ", 0), 0u) << text;
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_EQ(host.requests_for(kGraph), c.graph_requests);
    // Neither the file that failed, nor its temporary name, nor the tokenizer fetched before it.
    EXPECT_EQ(files_below(cache.path()), std::set<std::string>{});

    // Undoes each kind of break, whichever the case used, so the loop needs no matching repair
    // step.
    http->stalled.clear();
    host.serve(kGraph, graph);
    host.serve(kTokenizer, tokenizer);
    auto loaded = Embedder::create(*runner);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(files_below(cache.path()), (std::set<std::string>{kGraph, kTokenizer}));
  }
}

TEST_F(ModelDownloadTest, TwoLoadsAtOnceFetchEachFileOnce) {
  serve_model("multilingual-e5-small", "multilingual-e5-small");
  // Set before the first load starts; otherwise its graph request could be answered before the
  // gate exists.
  auto& gate = host_.hold(kGraph);
  const auto runner = make_runner();
  auto first = std::async(std::launch::async, [&] { return Embedder::create(*runner); });
  // From here the first load is known to be in the middle of its graph fetch, so the second cannot
  // find a finished file.
  gate.wait_reached();
  auto second = std::async(std::launch::async, [&] { return Embedder::create(*runner); });
  // Returns once a load reports that it is waiting. Opening the gate earlier could let the first
  // load finish before the second begins, and the counts of 1 would then show only that the cache
  // was read.
  waiting_.wait();
  gate.open();

  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error().to_string();
  ASSERT_TRUE(b) << b.error().to_string();
  // One request for two successful loads means that the waiting one used the files the other
  // fetched.
  EXPECT_EQ(host_.requests_for(kGraph), 1u);
  EXPECT_EQ(host_.requests_for(kTokenizer), 1u);
}

TEST_F(ModelDownloadTest, AFileAddressIsTheBaseThenItsHostPath) {
  // A base without its final slash still gets exactly one before the host path.
  serve_model("bge-reranker-v2-m3", "bge-reranker-v2-m3");
  std::string base = host_.base_url();
  // Removes the final slash that the host's base address carries.
  base.pop_back();
  const auto runner = make_onnx_model_runner({.files = std::make_shared<net::FileDownloader>(http_), .base_url = base});
  auto reranker = Reranker::create(*runner);
  ASSERT_TRUE(reranker) << reranker.error().to_string();
  // Counted under the exact path, so a missing or doubled slash in the joined address would not
  // pass for this request.
  EXPECT_EQ(host_.requests_for("bge-reranker-v2-m3/model.onnx"), 1u);
}

}  // namespace
}  // namespace orlix::ai::onnx
