// An HttpClient that passes requests to a real one, except that the next N requests whose URL ends with a given
// path fail as a transport failure would (a network error, nothing sent). For tests of the retry paths that
// need the token endpoint to answer while another endpoint cannot be reached.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "orlix/net/http_client.h"

namespace orlix::testing {

class FailingHttpClient : public net::HttpClient {
 public:
  explicit FailingHttpClient(std::shared_ptr<net::HttpClient> inner) : inner_(std::move(inner)) {}

  void fail_next(std::string path, int count) {
    std::lock_guard lock(mu_);
    failures_[std::move(path)] += count;
  }

  Result<net::HttpResponse> send_streamed(const net::HttpRequest& request, const net::HttpStreamSink& sink,
                                          std::stop_token stop) override {
    {
      std::lock_guard lock(mu_);
      for (auto& [path, left] : failures_) {
        if (left > 0 && request.url.ends_with(path)) {
          --left;
          return error::Error::network("connection reset by test");
        }
      }
    }
    return inner_->send_streamed(request, sink, stop);
  }

 private:
  std::shared_ptr<net::HttpClient> inner_;
  std::mutex mu_;
  std::map<std::string, int> failures_;
};

}  // namespace orlix::testing
