// The object storage that the sync service's presigned requests address, as the tests meet it: a real https
// server on port 443 of 127.0.0.3 (or, when another test holds that, of the next free address up to
// 127.0.0.10) with the test certificate. Its rules:
//   - PUT stores the body under the request path and answers 200 with an ETag (the quoted start of the body's
//     SHA-256); a request whose "x-amz-checksum-sha256" differs from the padded base64 SHA-256 of its body
//     gets 400 BadDigest and stores nothing.
//   - GET serves a stored object (404 NoSuchKey otherwise); DELETE removes one.
//   - assemble() joins stored parts into one object, as a multipart completion does.
// Tests script the next replies of a method (which then skip the rules), hold a method until a gate opens, and
// read every request and object.
//   std::string why;  auto store = FakeObjectStore::start(&why);  if (!store) GTEST_SKIP() << why;
//   store->trust_in_this_process();          // the object-storage client may now reach it
// Binding port 443 needs root, as on CI; start() returns null elsewhere.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/test_gate.h"

namespace orlix::testing {

class FakeObjectStore {
 public:
  // The store on the first free address, or null with `why` saying what failed when this process may not bind
  // port 443. While other processes hold every address it waits for one; it throws when none frees in time.
  static std::unique_ptr<FakeObjectStore> start(std::string* why);
  // start(), then trust_in_this_process() when it started.
  static std::unique_ptr<FakeObjectStore> start_trusted(std::string* why);

  // "127.0.0.3" or the address it took.
  const std::string& host() const { return host_; }
  // "https://<host>" followed by `path_and_query`.
  std::string url(std::string_view path_and_query) const { return server_->url(path_and_query); }

  // Sets ORLIX_SYNC_ASSET_ALLOWED_HOSTS to this host and ORLIX_SYNC_ASSET_CA_FILE to the test authority for
  // the rest of the process (and its children), so that the object-storage client reaches the store. The
  // shared client reads the CA file when it is first built, so every test that uses it calls this first.
  void trust_in_this_process() const;
  // The test authority's file alone, for tests that start no store.
  static void trust_test_authority_in_this_process();

  // The next reply to `method` ("PUT", "GET"), in order, before any rule.
  void script(const std::string& method, net::testing::TestHttpReply reply);
  // From now on a GET of `path` answers 200 declaring `declared_length` bytes, sends `sent` and breaks the
  // connection off.
  void break_off_body(const std::string& path, std::string sent, std::uint64_t declared_length);
  // The ETag of every later stored PUT; empty: the reply carries none.
  void set_put_etag(std::string etag);
  // Requests of `method` wait on the returned gate before they are answered, from now on.
  net::testing::TestGate& hold(const std::string& method);
  // Requests of `method` from now on are answered at once; those already waiting stay on their gate and are
  // answered only once it opens (at the latest when the store ends).
  void stop_holding(const std::string& method);

  // Joins the objects at `parts`, in order, into one at `path`, removing the parts. False when one is missing.
  bool assemble(const std::string& path, const std::vector<std::string>& parts);
  void remove(const std::string& path);
  std::optional<std::string> object(const std::string& path) const;
  std::vector<std::string> paths() const;
  // True when some stored object holds `bytes` anywhere.
  bool holds_bytes(std::string_view bytes) const;

  std::vector<net::testing::RecordedHttpRequest> requests() const { return server_->requests(); }

 private:
  explicit FakeObjectStore(std::unique_ptr<net::testing::HttpTestServer> server, std::string host);
  net::testing::TestHttpReply handle(const net::testing::RecordedHttpRequest& request);

  std::string host_;
  mutable std::mutex mutex_;  // guards the members below
  std::map<std::string, std::string> objects_;
  std::map<std::string, std::deque<net::testing::TestHttpReply>> scripted_;
  std::optional<std::string> put_etag_;
  std::map<std::string, net::testing::TestGate*> holds_;  // by method; the gates are the server's
  // Last, so that it goes first: its destructor waits for the handlers, which use the members above.
  std::unique_ptr<net::testing::HttpTestServer> server_;
};

}  // namespace orlix::testing
