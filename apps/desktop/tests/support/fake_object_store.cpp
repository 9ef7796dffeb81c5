/*
 * Keeps uploaded objects in memory and serves them over TLS on a loopback address, with error
 * bodies and checksum checks in the style of S3. start() tries a small range of addresses until
 * one can be bound, and the trust methods set the environment variables that let this process
 * reach the store. Every routed request goes through handle(), which waits at a gate if its method
 * is held, then prefers a scripted reply, and only then touches the stored objects. Tests and
 * server threads share the objects, scripts and gates under mutex_, which is released while a
 * request waits.
 */
#include "support/fake_object_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "orlix/core/base64.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "orlix/sync/digest.h"
#include "sync/api/object_storage_http.h"

namespace orlix::testing {
namespace {

using net::testing::RecordedHttpRequest;
using net::testing::TestHttpReply;

constexpr int kFirstAddress = 3;
constexpr int kLastAddress = 10;  // the test certificate names 127.0.0.3 to 127.0.0.10
// Test processes side by side may hold every address for a while; each releases its own when its test ends.
constexpr std::chrono::seconds kAddressWait{120};
constexpr std::chrono::milliseconds kAddressRetry{50};

// False when this process may not bind port 443 at all (not root): then no address will ever do.
bool may_bind_port_443() {
  // Tells a lack of permission apart from addresses that are merely taken. An address already in
  // use gives true, so start() keeps trying; a denied bind or a failed socket gives false.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(443);
  // An address outside the range that start() tries, so the probe never takes one from another
  // test process.
  address.sin_addr.s_addr = htonl(0x7f0000feu);  // 127.0.0.254, outside the certificate's addresses
  // errno is read before close(), which could change it.
  const bool refused = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                       (errno == EACCES || errno == EPERM);
  ::close(fd);
  return !refused;
}

TestHttpReply storage_error(int status, std::string_view code) {
  return {.status = status, .headers = {{"Content-Type", "application/xml"}},
          .body = "<Error><Code>" + std::string(code) + "</Code></Error>"};
}

// The base64 form of the raw SHA-256 bytes, not of their hex text, as the x-amz-checksum-sha256
// header carries it.
std::string checksum_of(std::string_view bytes) { return base64::encode(sync::sha256_digest(bytes)); }

}  // namespace

std::unique_ptr<FakeObjectStore> FakeObjectStore::start(std::string* why) {
  // A steady clock keeps the limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + kAddressWait;
  std::string failures;
  for (;;) {
    for (int n = kFirstAddress; n <= kLastAddress; ++n) {
      const std::string host = "127.0.0." + std::to_string(n);
      try {
        auto server = std::make_unique<net::testing::HttpTestServer>(host, net::testing::TestTls{});
        return std::unique_ptr<FakeObjectStore>(new FakeObjectStore(std::move(server), host));
      } catch (const std::runtime_error& e) {
        // Each failure replaces the one before, so the final message tells of the last address
        // tried.
        failures = e.what();
      }
    }
    // Asked only after a full round has failed. Without permission the result is null, with the
    // reason in `why` if given, so that a test can skip; otherwise the round is repeated every 50
    // ms until the deadline.
    if (!may_bind_port_443()) {
      if (why != nullptr) *why = "no fake object store on port 443 (needs root): " + failures;
      return nullptr;
    }
    // Every address is held by another test process: a skip here would hide this test's outcome.
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("every address of the fake object store stayed taken: " + failures);
    }
    std::this_thread::sleep_for(kAddressRetry);
  }
}

FakeObjectStore::FakeObjectStore(std::unique_ptr<net::testing::HttpTestServer> server, std::string host)
    : host_(std::move(host)), server_(std::move(server)) {
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    for (const char* pattern : {"/*", "/*/*", "/*/*/*", "/*/*/*/*"}) {
      // The handlers capture this, so the store must stay at one address while the server runs.
      server_->route_pattern(method, pattern, [this](const RecordedHttpRequest& r) { return handle(r); });
    }
  }
}

std::unique_ptr<FakeObjectStore> FakeObjectStore::start_trusted(std::string* why) {
  auto store = start(why);
  // The environment stays untouched when no store could be started.
  if (store) store->trust_in_this_process();
  return store;
}

void FakeObjectStore::trust_in_this_process() const {
  // Replaces any earlier value for the whole process, and nothing here restores it. With several
  // stores, the last one trusted is the one allowed.
  setenv(sync::kAllowedAssetHostsVariable, host_.c_str(), 1);
  trust_test_authority_in_this_process();
}

void FakeObjectStore::trust_test_authority_in_this_process() {
  setenv(sync::api::kAssetCaFileVariable, net::testing::test_tls_files().ca_file.c_str(), 1);
}

void FakeObjectStore::script(const std::string& method, TestHttpReply reply) {
  std::lock_guard lock(mutex_);
  // Replies are queued by method alone, so the next request of that method takes one whatever its
  // path.
  scripted_[method].push_back(std::move(reply));
}

void FakeObjectStore::break_off_body(const std::string& path, std::string sent, std::uint64_t declared_length) {
  // The response announces declared_length bytes, sends `sent` and drops the connection. With
  // "abc" and a length of 10, the client gets three bytes and then a broken transfer.
  server_->stream_sized("GET", path, {}, declared_length,
                        [sent = std::move(sent)](const RecordedHttpRequest&, net::testing::TestChunkWriter& out) {
                          out.write(sent);
                          out.drop();
                        });
}

void FakeObjectStore::set_put_etag(std::string etag) {
  std::lock_guard lock(mutex_);
  // An empty string is a value of its own here: uploads are then answered without an ETag header.
  put_etag_ = std::move(etag);
}

net::testing::TestGate& FakeObjectStore::hold(const std::string& method) {
  auto& gate = server_->make_gate();
  std::lock_guard lock(mutex_);
  // The entry stays until stop_holding, so later requests of the method meet the same gate too.
  holds_[method] = &gate;
  return gate;
}

void FakeObjectStore::stop_holding(const std::string& method) {
  std::lock_guard lock(mutex_);
  // Requests already waiting have their own pointer to the gate and go on waiting until it opens.
  holds_.erase(method);
}

bool FakeObjectStore::assemble(const std::string& path, const std::vector<std::string>& parts) {
  std::lock_guard lock(mutex_);
  std::string whole;
  // All parts are looked up before anything changes, so a missing one leaves the store as it was.
  // Parts holding "ab" and "cd" become one object "abcd", in the order of the list.
  for (const auto& part : parts) {
    auto found = objects_.find(part);
    if (found == objects_.end()) return false;
    whole += found->second;
  }
  // Parts are erased before the result is stored, so `path` may be the name of one of them.
  for (const auto& part : parts) objects_.erase(part);
  objects_[path] = std::move(whole);
  return true;
}

void FakeObjectStore::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  objects_.erase(path);
}

std::optional<std::string> FakeObjectStore::object(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = objects_.find(path);
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> FakeObjectStore::paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [path, bytes] : objects_) out.push_back(path);
  return out;
}

bool FakeObjectStore::holds_bytes(std::string_view bytes) const {
  std::lock_guard lock(mutex_);
  for (const auto& [path, stored] : objects_) {
    // A match anywhere inside an object counts, so the bytes are also found in the middle of a
    // larger upload.
    if (stored.find(bytes) != std::string::npos) return true;
  }
  return false;
}

TestHttpReply FakeObjectStore::handle(const RecordedHttpRequest& request) {
  net::testing::TestGate* held = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (auto found = holds_.find(request.method); found != holds_.end()) held = found->second;
  }
  // Waiting without the mutex lets the test inspect or change the store and other requests proceed
  // meanwhile. Scripts and objects are read afterwards, so changes made during the wait count.
  if (held != nullptr) held->wait();
  std::lock_guard lock(mutex_);
  // A scripted reply replaces the normal handling: a scripted PUT stores nothing and a scripted
  // DELETE removes nothing.
  if (auto queued = scripted_.find(request.method); queued != scripted_.end() && !queued->second.empty()) {
    TestHttpReply reply = std::move(queued->second.front());
    queued->second.pop_front();
    return reply;
  }
  if (request.method == "PUT") {
    const auto checksum = net::find_header(request.headers, "x-amz-checksum-sha256");
    // The checksum is optional, but a wrong one is refused before the object is stored, so an
    // earlier object at that path survives.
    if (checksum && *checksum != checksum_of(request.body)) return storage_error(400, "BadDigest");
    objects_[request.path] = request.body;
    // The default is the first 32 of the 64 hex digits of the SHA-256, within the quotes an ETag
    // carries.
    const std::string etag = put_etag_.value_or("\"" + sync::sha256_hex(request.body).substr(0, 32) + "\"");
    if (etag.empty()) return {.status = 200};
    return {.status = 200, .headers = {{"ETag", etag}}};
  }
  // GET and DELETE share this lookup, so deleting a missing object also gives 404.
  auto found = objects_.find(request.path);
  if (found == objects_.end()) return storage_error(404, "NoSuchKey");
  if (request.method == "DELETE") {
    objects_.erase(found);
    return {.status = 204};
  }
  return {.status = 200, .headers = {{"Content-Type", "application/octet-stream"}}, .body = found->second};
}

}  // namespace orlix::testing
