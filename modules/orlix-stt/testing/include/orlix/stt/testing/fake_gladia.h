// A loopback stand-in for the cloud speech-to-text service, on a real HTTP server: upload, pre-recorded job,
// result polling, the availability probe, live session creation ("/live") and the live job's result
// ("/live/{id}") each answer from a script of replies (the last one repeats), and every request is kept for
// the test to look at. Unscripted, the job finishes at the first poll with a one-utterance result, and a live
// session is created with the id "live-1" and the address of the fake's own WebSocket server, whose script
// (replaceable) waits for "stop_recording", answers with a post-final transcript and closes. Handlers run on
// the servers' threads; scripting is safe while they run.
//   FakeGladia gladia;
//   gladia.script_poll({FakeGladia::status_reply("queued"), FakeGladia::done_reply(result_json)});
//   auto engine = GladiaEngine::create("key", {}, {.base_url = gladia.base_url()});
//   gladia.requests_to(FakeGladia::kUploadPath)[0].form_part("audio")->content;   // the uploaded WAV
//   gladia.set_live_socket_script([](net::testing::WebSocketTestConnection& c) { c.send_text(partial); ... });
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/web_socket_test_server.h"

namespace orlix::stt::testing {

class FakeGladia {
 public:
  static constexpr std::string_view kUploadPath = "/v2/upload";
  static constexpr std::string_view kPreRecordedPath = "/v2/pre-recorded";
  static constexpr std::string_view kPollPath = "/v2/transcription/job-1";
  static constexpr std::string_view kProbePath = "/v2/transcription";
  static constexpr std::string_view kLivePath = "/v2/live";
  static constexpr std::string_view kLiveSessionId = "live-1";
  static constexpr std::string_view kLiveResultPath = "/v2/live/live-1";
  static constexpr std::string_view kLiveSocketPath = "/v2/live/socket?token=live-token";
  // What the default live socket script answers to "stop_recording".
  static constexpr std::string_view kDefaultPostFinal =
      R"({"type":"post_final_transcript","data":{"transcription":{"full_transcript":"Hello from the live session."}}})";

  // A finished job's result with one utterance of speaker 0.
  static constexpr std::string_view kDefaultResult =
      R"({"transcription":{"full_transcript":"Hello from the cloud.","languages":["en"],)"
      R"("utterances":[{"start":0.0,"end":1.5,"text":"Hello from the cloud.","speaker":0,"confidence":0.9}]},)"
      R"("metadata":{"audio_duration":1.5,"billing_time":1.5}})";

  FakeGladia() {
    route_script("POST", kUploadPath, uploads_);
    route_script("POST", kPreRecordedPath, jobs_);
    route_script("GET", kPollPath, polls_);
    route_script("HEAD", kProbePath, probes_);
    script_upload({json_reply(R"({"audio_url":")" + server_.url("/v2/files/audio-1") + R"("})")});
    script_pre_recorded({json_reply(R"({"id":"job-1","result_url":")" + result_url() + R"("})")});
    script_poll({done_reply(kDefaultResult)});
    script_probe({{.status = 200}});
    route_script("POST", kLivePath, lives_);
    route_script("GET", kLiveResultPath, live_results_);
    script_live({live_created_reply(kLiveSessionId, live_socket_url())});
    script_live_result({json_reply(R"({"status":"done","result":{"transcription":{"full_transcript":"From HTTP."}}})")});
  }

  // The base URL to give the engine: "http://127.0.0.1:{port}/v2".
  std::string base_url() const { return server_.url("/v2"); }
  // The address the default job reply gives for polling.
  std::string result_url() const { return server_.url(kPollPath); }

  void script_upload(std::vector<net::testing::TestHttpReply> replies) { script(uploads_, std::move(replies)); }
  void script_pre_recorded(std::vector<net::testing::TestHttpReply> replies) { script(jobs_, std::move(replies)); }
  void script_poll(std::vector<net::testing::TestHttpReply> replies) { script(polls_, std::move(replies)); }
  void script_probe(std::vector<net::testing::TestHttpReply> replies) { script(probes_, std::move(replies)); }
  void script_live(std::vector<net::testing::TestHttpReply> replies) { script(lives_, std::move(replies)); }
  void script_live_result(std::vector<net::testing::TestHttpReply> replies) {
    script(live_results_, std::move(replies));
  }

  // The live WebSocket: its address, the script that serves each new connection, and what it received.
  std::string live_socket_url() const { return live_socket_.url(kLiveSocketPath); }
  void set_live_socket_script(net::testing::WebSocketScript script) {
    std::lock_guard lock(live_script_mu_);
    live_script_ = std::move(script);
  }
  net::testing::WebSocketTestServer& live_socket() { return live_socket_; }

  // Reads until "stop_recording" (or the client's close), then sends kDefaultPostFinal and closes.
  static void answer_stop_with_post_final(net::testing::WebSocketTestConnection& connection) {
    while (auto message = connection.receive()) {
      if (message->kind == net::WebSocketMessageKind::Close) return;
      if (message->data == R"({"type":"stop_recording"})") {
        connection.send_text(kDefaultPostFinal);
        connection.close(net::kCloseNormal);
        return;
      }
    }
  }

  // Every request to `path`, in order of arrival.
  std::vector<net::testing::RecordedHttpRequest> requests_to(std::string_view path) const {
    std::vector<net::testing::RecordedHttpRequest> out;
    for (auto& request : server_.requests()) {
      if (request.path == path) out.push_back(std::move(request));
    }
    return out;
  }
  std::vector<net::testing::RecordedHttpRequest> requests() const { return server_.requests(); }

  // The server itself, for routes of a test's own (a poll address on another path).
  net::testing::HttpTestServer& server() { return server_; }

  static net::testing::TestHttpReply json_reply(std::string body, int status = 200) {
    return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
  }
  static net::testing::TestHttpReply status_reply(std::string_view status) {
    return json_reply(R"({"status":")" + std::string(status) + R"("})");
  }
  static net::testing::TestHttpReply live_created_reply(std::string_view id, std::string_view url) {
    return json_reply(R"({"id":")" + std::string(id) + R"(","url":")" + std::string(url) + R"("})", 201);
  }
  static net::testing::TestHttpReply done_reply(std::string_view result_json) {
    return json_reply(R"({"status":"done","result":)" + std::string(result_json) + "}");
  }

 private:
  struct Script {
    std::mutex mu;
    std::deque<net::testing::TestHttpReply> replies;
  };

  void route_script(std::string method, std::string_view path, Script& script) {
    server_.route(std::move(method), std::string(path), [&script](const net::testing::RecordedHttpRequest&) {
      std::lock_guard lock(script.mu);
      if (script.replies.empty()) return net::testing::TestHttpReply{.status = 500, .body = "no scripted reply"};
      net::testing::TestHttpReply next = script.replies.front();
      if (script.replies.size() > 1) script.replies.pop_front();
      return next;
    });
  }

  static void script(Script& script, std::vector<net::testing::TestHttpReply> replies) {
    std::lock_guard lock(script.mu);
    script.replies.assign(replies.begin(), replies.end());
  }

  // Declared before the servers so that they outlive their handlers.
  Script uploads_, jobs_, polls_, probes_, lives_, live_results_;
  std::mutex live_script_mu_;
  net::testing::WebSocketScript live_script_ = &FakeGladia::answer_stop_with_post_final;  // guarded
  net::testing::WebSocketTestServer live_socket_{[this](net::testing::WebSocketTestConnection& connection) {
    net::testing::WebSocketScript script;
    {
      std::lock_guard lock(live_script_mu_);
      script = live_script_;
    }
    script(connection);
  }};
  // Destroyed first: a request still being answered may read the live socket's address.
  net::testing::HttpTestServer server_;
};

}  // namespace orlix::stt::testing
