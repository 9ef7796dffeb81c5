// The public host of downloadable model files as tests see it: a loopback server that serves named files
// below base_url(), counts the requests of each file and can be told how a file's reply goes wrong. One
// shared fake for every test of model downloads (speech models, embedding models).
//   FakeModelHost host;
//   host.serve("ggml-base.bin", model_bytes);                 // 200 with Content-Length and the bytes
//   host.fail("ggml-tiny.bin", 404);
//   host.drop_connection("ggml-small.bin", bytes, 1000);      // chunked; closes after 1000 bytes
//   host.send_short("ggml-medium.bin", bytes, 1000);          // declares bytes.size(), sends 1000, closes
//   TestGate& gate = host.hold("ggml-base.bin");               // replies wait after the head and half the body
//   downloader.download({.url = host.base_url() + "ggml-base.bin", ...});
//   EXPECT_EQ(host.requests_for("ggml-base.bin"), 1u);
// A file the test did not set up gets 404. Safe from any thread; replies run on the server's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/test_gate.h"

namespace orlix::net::testing {

class FakeModelHost {
 public:
  explicit FakeModelHost(std::string bind_address = "127.0.0.1");

  // "http://<address>:<port>/models/": a file's address is this followed by its name.
  std::string base_url() const;

  // 200 with "Content-Length" and `bytes`, whatever they are.
  void serve(std::string_view name, std::string bytes);
  // 200 with `bytes` in chunked encoding, so the reply carries no length.
  void serve_without_length(std::string_view name, std::string bytes);
  // `status` with a short text body.
  void fail(std::string_view name, int status);
  // 200 in chunked encoding; after the first `sent` bytes the connection closes.
  void drop_connection(std::string_view name, std::string bytes, std::size_t sent);
  // 200 declaring the length of `bytes`, of which only the first `sent` go out before the connection closes.
  void send_short(std::string_view name, std::string bytes, std::size_t sent);
  // From now on the replies of `name` stop after the head and the first half of the body until the gate
  // opens (the test opens it, or the host's destructor does). Call after the reply of `name` was set up.
  TestGate& hold(std::string_view name);

  // How many requests for `name` arrived so far.
  std::size_t requests_for(std::string_view name) const;

  HttpTestServer& server() { return server_; }

 private:
  struct FileReply {
    int status = 200;
    std::string bytes;
    bool declare_length = true;
    std::size_t sent = 0;  // bytes that go out before the reply ends
    TestGate* gate = nullptr;
  };
  void install(std::string_view name, FileReply reply);

  HttpTestServer server_;
  mutable std::mutex mu_;
  std::map<std::string, FileReply, std::less<>> files_;
};

}  // namespace orlix::net::testing
