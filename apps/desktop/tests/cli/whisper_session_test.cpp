// The speech-model commands end to end: orlix-cli sessions with the real recognition library, downloading the
// generated test model (and worse) from the loopback model host that ORLIX_MODEL_BASE_URL points at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "orlix/json/convert.h"
#include "orlix/net/testing/fake_model_host.h"
#include "support/fake_backend.h"
#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

const std::filesystem::path kModel = ORLIX_TEST_WHISPER_MODEL_PATH;

// A line that is not JSON fails the test but still yields a null value, so the caller goes on and
// can report its own checks too.
json::Value parsed(const std::string& line) {
  auto value = json::parse_value(line);
  EXPECT_TRUE(value) << line;
  return value ? *value : json::Value();
}

// googletest builds a new fixture for each test, so no model, settings or recorded requests pass
// from one test to the next. Calls to run() within one test do share the home and both servers.
class WhisperSession : public ::testing::Test {
 protected:
  // Runs `input` through `orlix-cli session` under a fresh home; returns the output lines.
  std::vector<std::string> run(const std::string& input) {
    const auto r = run_cli_session(home_.path(), input,
                                   {{"ORLIX_BACKEND_URL", backend_.base_url()},
                                    {"ORLIX_MODEL_BASE_URL", host_.base_url()},
                                    {"SPDLOG_LEVEL", "info"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The log is kept so that the assertions after run() can print it, and so that a test can
    // search it for a message.
    err_ = r.err;
    return lines_of(r.out);
  }
  std::filesystem::path models() const { return home_.path() / ".orlix" / "models"; }
  // Read while a session is still running, when err_ has not been filled in yet.
  std::filesystem::path stderr_file() const { return home_.path() / "child.stderr"; }

  TempDir home_;
  FakeBackend backend_;
  net::testing::FakeModelHost host_;
  std::string err_;
  const std::string model_bytes_ = read_file(kModel);
};

// The capital B is deliberate input: the events and the reply name the model "base", so lookup
// ignores case.
constexpr const char* kDownloadBase = R"({"cmd":"download_whisper_model","args":{"model":"Base"}})" "\n";
constexpr const char* kList = R"({"cmd":"list_whisper_models"})" "\n";

// The expected output is a run of progress events, then the completion event, the download's reply
// and the list's reply, in that order.
TEST_F(WhisperSession, BaseStreamsProgressThenCompletesAndIsListedAsDownloaded) {
  // The size matters beyond this test: the failure cases cut the same bytes at 1,000,000, which
  // must lie inside the model.
  ASSERT_GT(model_bytes_.size(), 1'000'000u);
  host_.serve("ggml-base.bin", model_bytes_);
  const auto lines = run(std::string(kDownloadBase) + kList);
  ASSERT_GE(lines.size(), 4u) << err_;

  // Starting at zero with a strict comparison rules out an event for zero bytes as well as a
  // repeated or falling count.
  std::uint64_t previous = 0;
  std::size_t i = 0;
  // The loop stops at the first line of another kind, which leaves i both as the number of
  // progress events and as the index of the completion event.
  for (; i < lines.size() && lines[i].starts_with(R"({"event":"whisper-model-download-progress")"); ++i) {
    const auto payload = parsed(lines[i])["payload"];
    EXPECT_EQ(payload["model"], "base");
    EXPECT_EQ(payload["total"], model_bytes_.size());
    EXPECT_GT(payload["downloaded"].get<std::uint64_t>(), previous);
    previous = payload["downloaded"].get<std::uint64_t>();
  }
  EXPECT_GT(i, 1u);
  EXPECT_EQ(previous, model_bytes_.size());
  // The events keep their records' key order, as the replies do.
  const std::string size = std::to_string(model_bytes_.size());
  EXPECT_EQ(lines[i - 1], R"({"event":"whisper-model-download-progress","payload":{"model":"base","downloaded":)" +
                              size + R"(,"total":)" + size + "}}");
  // Three lines follow the progress events: with five of those, i is 5 and the total must be 8.
  ASSERT_EQ(lines.size(), i + 3) << err_;
  // The sizeBytes value is a fixed figure of the record, written out here, whereas the progress
  // total above is compared with the length of the served bytes.
  const std::string record = R"({"id":"base","filename":"ggml-base.bin","sizeBytes":77594624,"speedFactor":16.0,)"
                             R"("downloaded":true,"path":")" + (models() / "ggml-base.bin").string() + R"("})";
  EXPECT_EQ(lines[i], R"({"event":"whisper-model-download-complete","payload":)" + record + "}");
  EXPECT_EQ(lines[i + 1], R"({"ok":)" + record + "}");
  const auto listed = parsed(lines[i + 2])["ok"];
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[1]["id"], "base");
  EXPECT_EQ(listed[1]["downloaded"], true);
  // The neighbouring entry guards against a download marking more than its own model.
  EXPECT_EQ(listed[0]["downloaded"], false);

  EXPECT_EQ(read_file(models() / "ggml-base.bin"), model_bytes_);
  EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.tmp"));
  EXPECT_EQ(host_.requests_for("ggml-base.bin"), 1u);
}

// The HTTP library is loaded by the first exchange, not at start: with a broken copy found first, the session
// starts and answers, and a download fails with the loader's reason before anything is sent or written.
TEST_F(WhisperSession, ABrokenHttpLibraryFailsOnlyTheDownload) {
  // The model is on offer, so a missing download cannot be blamed on the host.
  host_.serve("ggml-base.bin", model_bytes_);
  const auto libraries = home_.path() / "broken-libraries";
  std::filesystem::create_directories(libraries);
  // The dynamic loader searches LD_LIBRARY_PATH before the system directories, so it meets this
  // text file first and rejects it as no ELF object.
  write_file(libraries / "libcurl.so.4", "not a shared object");
  // The settings request comes first to show that the session answers before the library is
  // needed. run() is not used because it cannot pass LD_LIBRARY_PATH.
  const auto r = run_cli_session(home_.path(), std::string(R"({"cmd":"get_settings"})" "\n") + kDownloadBase,
                                 {{"ORLIX_MODEL_BASE_URL", host_.base_url()},
                                  {"LD_LIBRARY_PATH", libraries.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out << r.err;
  EXPECT_EQ(lines[0], R"({"ok":{}})");
  const auto refused = parsed(lines[1]);
  ASSERT_TRUE(refused.contains("err")) << lines[1];
  const std::string reason = refused["err"].get<std::string>();
  EXPECT_TRUE(reason.starts_with("Network error: ")) << reason;
  // The message must name the full path of the broken copy, which proves that this file was tried
  // and not the system's library.
  EXPECT_NE(reason.find("cannot load " + (libraries / "libcurl.so.4").string() + ": "), std::string::npos) << reason;
  EXPECT_TRUE(host_.server().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.bin"));
}

// The name is refused before any exchange, and the reply quotes it as it was given.
TEST_F(WhisperSession, LargeIsUnknownAndSendsNoRequest) {
  const auto lines = run(R"({"cmd":"download_whisper_model","args":{"model":"large"}})" "\n");
  EXPECT_EQ(lines, std::vector<std::string>{R"({"err":"Unknown model 'large'"})"}) << err_;
  EXPECT_TRUE(host_.server().requests().empty());
}

// The cases share one home, so a file left behind by one case would also show up in the checks of
// the next.
TEST_F(WhisperSession, FailedDownloadsLeaveNeitherTheModelNorItsTemporaryFile) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(11);
  std::string random(2'000'000, '\0');
  for (auto& c : random) c = static_cast<char>(gen());
  // The first three cases fail during the transfer. The last two arrive whole and are turned down
  // only when the recognition library or the weight check reads them, hence "Audio error" instead
  // of "Network error".
  const struct Case {
    const char* name;
    std::function<void(net::testing::FakeModelHost&)> set_up;
    // Only the start of the message is compared, since what follows can be the HTTP library's own
    // wording.
    std::string expect_prefix;
  } cases[] = {
      {"404", [](auto& h) { h.fail("ggml-base.bin", 404); },
       "Network error: Download failed with status: 404 Not Found"},
      {"a dropped connection", [&](auto& h) { h.drop_connection("ggml-base.bin", model_bytes_, 1'000'000); },
       "Network error: Failed to download chunk: "},
      {"a short body", [&](auto& h) { h.send_short("ggml-base.bin", model_bytes_, 1'000'000); },
       "Network error: Download incomplete: 1000000 of " + std::to_string(model_bytes_.size()) + " bytes"},
      {"random bytes", [&](auto& h) { h.serve("ggml-base.bin", random); },
       "Audio error: Failed to load Whisper model: InitError"},
      {"a model cut after its vocabulary",
       [&](auto& h) { h.serve("ggml-base.bin", read_file(ORLIX_TEST_WHISPER_HEADER_ONLY_MODEL_PATH)); },
       "Audio error: Failed to load Whisper model: the model file holds no weights"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up(host_);
    const auto lines = run(std::string(kDownloadBase) + kList);
    ASSERT_GE(lines.size(), 2u) << err_;
    // Progress events may precede the answer, so it is found from the end: the list's reply is
    // last and the download's is just before it.
    const auto answer = parsed(lines[lines.size() - 2]);
    ASSERT_TRUE(answer.contains("err")) << lines[lines.size() - 2];
    EXPECT_TRUE(answer["err"].get<std::string>().starts_with(c.expect_prefix)) << answer["err"];
    // Index 1 is "base", as in the listing of the successful download.
    EXPECT_EQ(parsed(lines.back())["ok"][1]["downloaded"], false);
    EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.bin"));
    EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.tmp"));
  }
}

TEST_F(WhisperSession, TwoDownloadsAtOnceMakeOneRequest) {
  host_.serve("ggml-base.bin", model_bytes_);
  // The hold must be in place before the session starts, or the first download could finish before
  // the second call arrives.
  auto& gate = host_.hold("ggml-base.bin");
  // run() returns only when the session has ended, so it needs its own thread while this one works
  // the gate.
  auto session = std::async(std::launch::async, [&] {
    // The ids tell the two replies apart, and the different spelling shows that "base" and "BASE"
    // share one download.
    return run(R"({"id":1,"cmd":"download_whisper_model","args":{"model":"base"}})" "\n"
               R"({"id":2,"cmd":"download_whisper_model","args":{"model":"BASE"}})" "\n");
  });
  gate.wait_reached();
  // The second call logs that it waits for the first; the host holds the first until then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_file(stderr_file()).find("Waiting for the download of") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The gate has to open before get(): the session cannot finish its download while the host holds
  // it, so the reverse order would leave both sides waiting.
  gate.open();
  const auto lines = session.get();

  const std::string record = R"({"id":"base","filename":"ggml-base.bin","sizeBytes":77594624,"speedFactor":16.0,)"
                             R"("downloaded":true,"path":")" + (models() / "ggml-base.bin").string() + R"("})";
  std::size_t answers = 0;
  std::size_t completions = 0;
  for (const auto& line : lines) {
    // Replies are counted by their id prefix, so the test does not depend on which call is
    // answered first.
    if (line.starts_with(R"({"id":)")) {
      ++answers;
      EXPECT_TRUE(line.ends_with(R"(,"ok":)" + record + "}")) << line;
    }
    if (line.starts_with(R"({"event":"whisper-model-download-complete")")) ++completions;
  }
  EXPECT_EQ(answers, 2u) << err_;
  // Each call reports its own completion, although only one transfer took place.
  EXPECT_EQ(completions, 2u);
  EXPECT_NE(err_.find("Waiting for the download of"), std::string::npos);
  EXPECT_EQ(host_.requests_for("ggml-base.bin"), 1u);
  EXPECT_EQ(read_file(models() / "ggml-base.bin"), model_bytes_);
}

TEST_F(WhisperSession, SignedInWithoutAModelTranscriptionIsAvailable) {
  // The token must still be valid when the session reads it, so its expiry is set one hour after
  // the current time.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  const auto token = auth::testing::jwt(auth::testing::kRs256Header,
                                        R"({"iss":"https://clerk.example","sub":"user_1","sid":"sess_1","exp":)" +
                                            std::to_string(now + 3600) + "}");
  // The availability question is asked before and after sign-in, so the change from false to true
  // can come only from the requests between them. The token's sid is the same sess_1 that the sync
  // request names.
  const auto lines = run(R"({"cmd":"is_transcription_available"})" "\n"
                         R"({"cmd":"get_supported_languages"})" "\n"
                         R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
                         R"({"cmd":"set_clerk_token","args":{"token":")" + token +
                         R"(","email":null,"expectedGeneration":1}})" "\n"
                         R"({"cmd":"is_transcription_available"})" "\n");
  // Event lines may appear once sign-in begins, so the first two replies are taken from the front
  // and the last one from the back.
  ASSERT_GE(lines.size(), 3u) << err_;
  EXPECT_EQ(lines[0], R"({"ok":false})");
  EXPECT_EQ(lines[1], R"({"ok":[]})");
  EXPECT_EQ(lines.back(), R"({"ok":true})") << err_;
  EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.bin"));
}

}  // namespace
}  // namespace orlix::testing
