// A small HTTP server on 127.0.0.1 for the web view tests: it serves the HTML pages it was given, answers every
// other path with 204 No Content, and records the path (query included) of every request in arrival order.
// Connections are served on GLib's worker threads, one request per connection.
//   LoopbackHttpServer server({{"/probe.html", "<script>fetch('/hit')</script>"}});
//   webkit_web_view_load_uri(view, (server.origin() + "/probe.html").c_str());
//   EXPECT_FALSE(server.requested("/hit"));
// Safe from any thread; stops when destroyed.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GSocketService GSocketService;

namespace orlix::shell::testing {

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::map<std::string, std::string> pages);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool ok() const { return port_ != 0; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;
  std::vector<std::string> requests() const;
  bool requested(std::string_view path) const;

 private:
  // Reads one request from the connection, records it and answers it.
  void serve(void* connection);

  const std::map<std::string, std::string> pages_;
  GSocketService* service_ = nullptr;
  unsigned port_ = 0;
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace orlix::shell::testing
