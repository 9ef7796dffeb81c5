#include "orlix/net/testing/fake_model_host.h"

#include <algorithm>
#include <utility>

namespace orlix::net::testing {
namespace {

constexpr std::string_view kFolder = "/models/";

std::string path_of(std::string_view name) { return std::string(kFolder) + std::string(name); }

}  // namespace

FakeModelHost::FakeModelHost(std::string bind_address) : server_(std::move(bind_address)) {}

std::string FakeModelHost::base_url() const { return server_.url(kFolder); }

void FakeModelHost::serve(std::string_view name, std::string bytes) {
  const auto size = bytes.size();
  install(name, {.bytes = std::move(bytes), .sent = size});
}

void FakeModelHost::serve_without_length(std::string_view name, std::string bytes) {
  const auto size = bytes.size();
  install(name, {.bytes = std::move(bytes), .declare_length = false, .sent = size});
}

void FakeModelHost::fail(std::string_view name, int status) {
  std::lock_guard lock(mu_);
  files_[std::string(name)] = {.status = status};
  server_.reply("GET", path_of(name), {.status = status, .body = "model host says no"});
}

void FakeModelHost::drop_connection(std::string_view name, std::string bytes, std::size_t sent) {
  install(name, {.bytes = std::move(bytes), .declare_length = false, .sent = sent});
}

void FakeModelHost::send_short(std::string_view name, std::string bytes, std::size_t sent) {
  install(name, {.bytes = std::move(bytes), .sent = sent});
}

TestGate& FakeModelHost::hold(std::string_view name) {
  TestGate& gate = server_.make_gate();
  FileReply reply;
  {
    std::lock_guard lock(mu_);
    reply = files_[std::string(name)];
  }
  reply.gate = &gate;
  install(name, std::move(reply));
  return gate;
}

std::size_t FakeModelHost::requests_for(std::string_view name) const {
  const auto requests = server_.requests();
  const auto path = path_of(name);
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const RecordedHttpRequest& r) { return r.path == path; }));
}

void FakeModelHost::install(std::string_view name, FileReply reply) {
  {
    std::lock_guard lock(mu_);
    files_[std::string(name)] = reply;
  }
  const TestHttpReply head{.status = reply.status, .headers = {{"Content-Type", "application/octet-stream"}}};
  const bool declare_length = reply.declare_length;
  const std::uint64_t length = reply.bytes.size();
  auto write_body = [reply = std::move(reply)](const RecordedHttpRequest&, TestChunkWriter& out) {
    const std::string_view body = std::string_view(reply.bytes).substr(0, reply.sent);
    // An empty chunk would end a chunked body early, so none is written.
    auto write = [&out](std::string_view piece) { return piece.empty() || out.write(piece); };
    const auto half = body.size() / 2;
    if (!write(body.substr(0, half))) return;
    if (reply.gate != nullptr) reply.gate->wait();
    if (!write(body.substr(half))) return;
    if (reply.sent < reply.bytes.size()) out.drop();
  };
  if (declare_length) {
    server_.stream_sized("GET", path_of(name), head, length, std::move(write_body));
  } else {
    server_.stream("GET", path_of(name), head, std::move(write_body));
  }
}

}  // namespace orlix::net::testing
