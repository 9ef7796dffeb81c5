/*
 * Runs a file downloader through its successes and failures and checks three things after a
 * download: the outcome or error text, the bytes under the final name, and the absence of the
 * temporary file. One fixture uses the curl client against a loopback host; the other swaps in a
 * client that replays scripted chunks, so timeouts and local file errors need no waiting. Both
 * build requests with a request() helper aimed at a folder that is deleted with the fixture. The
 * concurrent tests hold the host's reply at a gate, so the second download meets the first still
 * in progress.
 */
#include "orlix/net/file_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "orlix/net/cancellation.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/fake_model_host.h"
#include "orlix/net/testing/refusing_port.h"

namespace orlix::net {
namespace {

using testing::FakeModelHost;

// A file that cannot be opened reads as an empty string, so comparing with a non-empty body also
// fails when the file is missing.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixed seed gives the same bytes on every run, and the cast keeps the low 8 bits of each
// draw, so the body holds arbitrary binary values, not just text.
std::string random_bytes(std::size_t n) {
  std::mt19937 gen(7);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen());
  return out;
}

class Folder {
 public:
  Folder() {
    // The process id keeps parallel test processes apart and the counter keeps folders within one
    // process apart. The counter is a plain int, so build folders on one thread.
    path_ = std::filesystem::temp_directory_path() /
            ("orlix-download-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Clears what an earlier process with the same id may have left. The folder itself is not
    // created here; that falls to the downloader or to a test's own setup.
    std::filesystem::remove_all(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

struct Progress {
  std::mutex mu;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  auto callback() {
    // The lambda keeps a pointer to this object, so a Progress must outlive the downloads that
    // report to it. The tests read calls without the lock, which is fine only once download() has
    // returned.
    return [this](std::uint64_t written, std::uint64_t total) {
      std::lock_guard lock(mu);
      calls.emplace_back(written, total);
    };
  }
};

// Against the loopback model host with the real HTTP client.
class FileDownloaderTest : public ::testing::Test {
 protected:
  // The "models" level does not exist at first, so a successful download also proves that parent
  // folders are made. The text in what reappears in error messages, as in "Downloaded model is
  // 100000 bytes".
  FileDownload request(std::string name) {
    return {.url = host_.base_url() + name, .destination = folder_.path() / "models" / name, .what = "model"};
  }
  std::filesystem::path destination(std::string_view name) const { return folder_.path() / "models" / name; }

  FakeModelHost host_;
  Folder folder_;
  FileDownloader downloader_{std::make_shared<CurlHttpClient>()};
  // Must stay longer than the 100,000 bytes at which the failure cases cut the body; the expected
  // text "100000 of 300000 bytes" also depends on this size.
  const std::string bytes_ = random_bytes(300'000);
};

TEST_F(FileDownloaderTest, StreamsTheFileIntoPlaceWithProgressThenFindsItPresent) {
  host_.serve("ggml-base.bin", bytes_);
  Progress progress;
  int started = 0;
  auto r = request("ggml-base.bin");
  r.on_progress = progress.callback();
  r.on_start = [&] { ++started; };

  auto first = downloader_.download(r);
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(*first, DownloadOutcome::Downloaded);
  EXPECT_EQ(read_all(destination("ggml-base.bin")), bytes_);
  EXPECT_FALSE(std::filesystem::exists(destination("ggml-base.tmp")));
  ASSERT_FALSE(progress.calls.empty());
  // Starting from 0 with a strict comparison means that no report may be empty or repeated, and
  // the last one must equal the full size.
  std::uint64_t previous = 0;
  for (const auto& [written, total] : progress.calls) {
    EXPECT_GT(written, previous);
    EXPECT_EQ(total, bytes_.size());
    previous = written;
  }
  EXPECT_EQ(previous, bytes_.size());

  // The same request runs again with the file in place. The host's request count and started both
  // staying at 1 show that on_start belongs to a real transfer, not to each call.
  auto again = downloader_.download(r);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, DownloadOutcome::AlreadyPresent);
  EXPECT_EQ(host_.requests_for("ggml-base.bin"), 1u);
  EXPECT_EQ(started, 1);
}

TEST_F(FileDownloaderTest, WithoutContentLengthTheExpectedSizeIsTheTotal) {
  host_.serve_without_length("ggml-tiny.bin", bytes_);
  Progress progress;
  auto r = request("ggml-tiny.bin");
  // Deliberately not the real size: the last report has to be (300000, 1234), which shows that the
  // total comes from this field, that written may pass it, and that a mismatch does not fail the
  // download.
  r.expected_size = 1234;
  r.on_progress = progress.callback();
  ASSERT_TRUE(downloader_.download(r));
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back(), std::make_pair(std::uint64_t{bytes_.size()}, std::uint64_t{1234}));
  EXPECT_EQ(read_all(destination("ggml-tiny.bin")), bytes_);
}

TEST_F(FileDownloaderTest, AStaleTemporaryFileIsReplaced) {
  std::filesystem::create_directories(destination(""));
  // Longer than the new body on purpose: if the old file were overwritten without being truncated,
  // 200,000 bytes of 'x' would remain after the 300,000 new ones and the comparison would fail.
  std::ofstream(destination("ggml-base.tmp"), std::ios::binary) << std::string(500'000, 'x');
  host_.serve("ggml-base.bin", bytes_);
  ASSERT_TRUE(downloader_.download(request("ggml-base.bin")));
  EXPECT_EQ(read_all(destination("ggml-base.bin")), bytes_);
  EXPECT_FALSE(std::filesystem::exists(destination("ggml-base.tmp")));
}

TEST_F(FileDownloaderTest, EveryFailureLeavesNeitherTheFileNorTheTemporaryFile) {
  const struct Case {
    const char* name;
    std::function<void(FakeModelHost&, const std::string&)> set_up;
    bool refuse_in_validation;
    // Only the start of the message is compared, since some messages end in detail from the HTTP
    // client.
    std::string expect_prefix;
  } cases[] = {
      {"a 404 reply", [](FakeModelHost& h, const std::string&) { h.fail("f.bin", 404); }, false,
       "Network error: Download failed with status: 404 Not Found"},
      {"a 500 reply", [](FakeModelHost& h, const std::string&) { h.fail("f.bin", 500); }, false,
       "Network error: Download failed with status: 500 Internal Server Error"},
      {"a connection dropped mid-body",
       [](FakeModelHost& h, const std::string& b) { h.drop_connection("f.bin", b, 100'000); }, false,
       "Network error: Failed to download chunk: "},
      {"a body shorter than its Content-Length",
       [](FakeModelHost& h, const std::string& b) { h.send_short("f.bin", b, 100'000); }, false,
       "Network error: Download incomplete: 100000 of 300000 bytes"},
      {"bytes the validation refuses", [](FakeModelHost& h, const std::string& b) { h.serve("f.bin", b); }, true,
       "Audio error: not a model"},
  };
  // The cases share one host and one file name, so a file left by one case could be taken as
  // already present by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up(host_, bytes_);
    auto r = request("f.bin");
    // Empty until the validation runs, which tells a validation that was never called from one
    // that saw an empty file. The content is copied inside the callback because the temporary file
    // is gone once download() returns.
    std::optional<std::string> validated;
    if (c.refuse_in_validation) {
      r.validate = [&](const std::filesystem::path& tmp) -> Status {
        validated = read_all(tmp);
        return error::Error::audio("not a model");
      };
    }
    auto got = downloader_.download(r);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string().substr(0, c.expect_prefix.size()), c.expect_prefix) << got.error().to_string();
    if (c.refuse_in_validation) {  // the whole file, before the rename
      EXPECT_EQ(validated, bytes_);
    }
    EXPECT_FALSE(std::filesystem::exists(destination("f.bin")));
    EXPECT_FALSE(std::filesystem::exists(destination("f.tmp")));
  }
}

// A pinned file must arrive exactly: its size and digest are checked before the validation and the rename.
TEST_F(FileDownloaderTest, APinnedFileMustMatchItsSizeAndDigest) {
  const std::string body(100'000, 'm');
  // Belongs to body above; if that changes, recompute this and the upper-case copy in the second
  // case.
  const std::string digest = "f45333393d79f473d706f3b1d97ee05244ac4636f2a209bad56588294b5854e4";  // sha256sum
  // Each refused case is wrong in one field only, size or digest, so the message shows which of
  // the two checks stopped it.
  const struct Case {
    const char* name;
    FilePin pin;
    std::string expect;  // "" for success
  } cases[] = {
      {"the pinned file", {100'000, digest}, ""},
      {"the digest in upper case", {100'000, "F45333393D79F473D706F3B1D97EE05244AC4636F2A209BAD56588294B5854E4"}, ""},
      {"another size", {200'000, digest}, "Network error: Downloaded model is 100000 bytes, not its pinned 200000"},
      {"another digest", {100'000, std::string(64, '0')},
       "Network error: Downloaded model does not match its pinned SHA-256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The accepted cases leave f.bin behind; removing it makes each case start with nothing in
    // place. Removing a missing file is not an error.
    std::filesystem::remove(destination("f.bin"));
    host_.serve("f.bin", body);
    auto r = request("f.bin");
    r.pin = c.pin;
    bool validated = false;
    r.validate = [&](const std::filesystem::path&) -> Status {
      validated = true;
      return ok();
    };
    auto got = downloader_.download(r);
    EXPECT_FALSE(std::filesystem::exists(destination("f.tmp")));
    if (c.expect.empty()) {
      ASSERT_TRUE(got) << got.error().to_string();
      EXPECT_EQ(read_all(destination("f.bin")), body);
      EXPECT_TRUE(validated);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), c.expect);
    EXPECT_FALSE(validated) << "a file that is not the pinned one is never validated";
    EXPECT_FALSE(std::filesystem::exists(destination("f.bin")));
  }
}

TEST_F(FileDownloaderTest, NoReplyNamesWhatWasDownloaded) {
  testing::RefusingPort refusing;
  auto r = request("f.bin");
  // Only the address changes. With no reply at all the message names the request's what, "Failed
  // to download model", whereas a transfer that breaks after the head says "Failed to download
  // chunk".
  r.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/models/f.bin";
  auto got = downloader_.download(r);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().to_string().starts_with("Network error: Failed to download model: ")) << got.error().to_string();
  EXPECT_FALSE(std::filesystem::exists(destination("f.tmp")));
}

TEST_F(FileDownloaderTest, ASecondDownloadOfTheSameFileWaitsAndMakesNoRequest) {
  host_.serve("ggml-base.bin", bytes_);
  auto& gate = host_.hold("ggml-base.bin");
  auto first = std::async(std::launch::async, [&] { return downloader_.download(request("ggml-base.bin")); });
  // The first download must have reached the host before the second starts, or the second could
  // become the one that transfers.
  gate.wait_reached();

  // Opening the gate only after on_wait has fired proves that the second download really waited;
  // otherwise the first might finish early and the second would simply find the file. The count of
  // 1 allows a single on_wait call, as a latch must not go below zero. The latch and r are
  // declared before the second future, whose destructor joins the thread that uses them.
  std::latch waiting(1);
  auto r = request("ggml-base.bin");
  r.on_wait = [&] { waiting.count_down(); };
  auto second = std::async(std::launch::async, [&] { return downloader_.download(r); });
  waiting.wait();
  gate.open();

  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error().to_string();
  ASSERT_TRUE(b) << b.error().to_string();
  EXPECT_EQ(*a, DownloadOutcome::Downloaded);
  EXPECT_EQ(*b, DownloadOutcome::AlreadyPresent);
  EXPECT_EQ(host_.requests_for("ggml-base.bin"), 1u);
}

TEST_F(FileDownloaderTest, AWaitingDownloadCanBeCancelled) {
  host_.serve("ggml-base.bin", bytes_);
  auto& gate = host_.hold("ggml-base.bin");
  auto first = std::async(std::launch::async, [&] { return downloader_.download(request("ggml-base.bin")); });
  gate.wait_reached();

  std::stop_source stop;
  auto r = request("ggml-base.bin");
  // Requesting the stop from inside on_wait cancels exactly while the download is waiting, with no
  // sleep or timing. The gate is still closed, so the first download cannot have finished and
  // released it.
  r.on_wait = [&] { stop.request_stop(); };
  auto second = downloader_.download(r, stop.get_token());
  ASSERT_FALSE(second);
  EXPECT_TRUE(is_cancellation(second.error()));
  gate.open();
  // Cancelling the waiter must leave the running transfer alone, so the first download still
  // succeeds.
  EXPECT_TRUE(first.get());
}

// A client that plays a scripted reply and records what it was asked, for what a real server cannot show
// without waiting: the timeouts the request carries and a stall.
class ScriptedHttpClient final : public HttpClient {
 public:
  HttpResponse head{.status = 200};
  std::vector<std::string> chunks;
  std::optional<error::Error> failure;  // returned after the chunks
  std::optional<HttpRequest> sent;

  // Records the request first, then delivers the head and the chunks, checking for a stop before
  // each chunk. A scripted failure comes last, so the downloader has already received data when
  // the error arrives, as in a stall partway through.
  Result<HttpResponse> send_streamed(const HttpRequest& request, const HttpStreamSink& sink,
                                     std::stop_token stop) override {
    sent = request;
    sink.on_head(head);
    for (const auto& chunk : chunks) {
      if (stop.stop_requested()) return cancelled_error();
      sink.on_chunk(chunk);
    }
    if (failure) return *failure;
    return head;
  }
};

class ScriptedDownloadTest : public ::testing::Test {
 protected:
  // The address is never contacted; it only shows up in messages. The file sits directly in the
  // test folder, so a case can break that folder itself.
  FileDownload request() {
    return {.url = "http://127.0.0.1:9/models/m.bin", .destination = folder_.path() / "m.bin", .what = "model"};
  }
  Folder folder_;
  // Shared with the downloader so that a test can script replies and inspect the sent request
  // afterwards. It must be declared before downloader_, whose initialiser reads it.
  std::shared_ptr<ScriptedHttpClient> http_ = std::make_shared<ScriptedHttpClient>();
  FileDownloader downloader_{http_, {.connect_timeout = std::chrono::milliseconds(7'000),
                                     .stall_timeout = std::chrono::seconds(60)}};
};

TEST_F(ScriptedDownloadTest, TheRequestHasConnectAndStallTimeoutsButNoOverallLimit) {
  http_->chunks = {"abc"};
  ASSERT_TRUE(downloader_.download(request()));
  ASSERT_TRUE(http_->sent);
  EXPECT_EQ(http_->sent->method, HttpMethod::Get);
  EXPECT_EQ(http_->sent->timeout, std::chrono::milliseconds::zero());
  // The two configured timeouts have different values, 60 s and 7 s, so swapping them would be
  // noticed.
  EXPECT_EQ(http_->sent->idle_timeout, std::chrono::seconds(60));
  EXPECT_EQ(http_->sent->connect_timeout, std::chrono::milliseconds(7'000));
}

TEST_F(ScriptedDownloadTest, LocalFailuresOfTheTemporaryFileAndTheRename) {
  // Empty functions mean no setup or no validation. For the creation failure, a non-empty
  // directory named m.tmp occupies the temporary file's path.
  const struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> set_up;
    std::function<Status(const std::filesystem::path& tmp)> validate;
    std::optional<error::Error> transfer_failure;
    std::string expect_prefix;
  } cases[] = {
      {"a stall after the head", nullptr, nullptr,
       error::Error::timeout("GET http://127.0.0.1:9/models/m.bin: Operation too slow"),
       "Network error: Failed to download chunk: GET http://127.0.0.1:9/models/m.bin: Operation too slow"},
      {"the temporary file cannot be created",
       [](const std::filesystem::path& folder) { std::filesystem::create_directories(folder / "m.tmp" / "x"); },
       nullptr, std::nullopt, "IO error: Failed to create file: "},
      {"the rename fails", nullptr,
       [this](const std::filesystem::path&) -> Status {
         // Done during validation because that runs just before the rename: the target is still
         // free when the download starts and blocked by a directory when the file is to be moved
         // there.
         std::filesystem::create_directories(folder_.path() / "m.bin" / "in-the-way");
         return ok();
       },
       std::nullopt, "IO error: Failed to rename downloaded file: "},
      {"the folder cannot be made",
       [](const std::filesystem::path& folder) {
         // The loop has just removed the folder, so an ordinary file can take its name and block
         // the creation of the directory.
         std::filesystem::create_directories(folder.parent_path());
         std::ofstream(folder) << "a file where the folder should be";
       },
       nullptr, std::nullopt, "IO error: Failed to create directory: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the obstacles of the previous case, whether they are directories or a file in place
    // of the folder.
    std::filesystem::remove_all(folder_.path());
    if (c.set_up) c.set_up(folder_.path());
    http_->chunks = {"abc", "def"};
    http_->failure = c.transfer_failure;
    auto r = request();
    r.validate = c.validate;
    auto got = downloader_.download(r);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string().substr(0, c.expect_prefix.size()), c.expect_prefix) << got.error().to_string();
    // In the last case the folder is a file, so there is nothing inside to check. The test asks
    // for regular files rather than mere existence because some cases put directories at these
    // names themselves.
    if (std::filesystem::is_directory(folder_.path())) {
      EXPECT_FALSE(std::filesystem::is_regular_file(folder_.path() / "m.tmp"));
      EXPECT_FALSE(std::filesystem::is_regular_file(folder_.path() / "m.bin"));
    }
  }
}

// The other tests rely on this mapping when they look for f.tmp or m.tmp. A name without an
// extension gains one instead of losing part of its name.
TEST(TemporaryDownloadPath, ReplacesTheExtension) {
  EXPECT_EQ(temporary_download_path("/m/ggml-base.bin"), std::filesystem::path("/m/ggml-base.tmp"));
  EXPECT_EQ(temporary_download_path("/m/model"), std::filesystem::path("/m/model.tmp"));
}

}  // namespace
}  // namespace orlix::net
