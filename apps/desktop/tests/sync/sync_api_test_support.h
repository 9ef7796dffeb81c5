// What the sync client tests share: a fixed device identity, bearer tokens of test accounts, a clock at a
// fixed instant, and an HttpClient that records what it is asked to send and answers from a script.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "auth_store/test_jwt.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/net/http_client.h"
#include "support/fake_sync_service.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::testing {

inline constexpr std::string_view kAccount = "user_1";
inline constexpr std::string_view kDeviceId = "01953f10-2c4d-7e88-a1b2-c3d4e5f60718";
inline constexpr std::string_view kOtherDeviceId = "01953f10-2c4d-7e88-a1b2-c3d4e5f60719";

inline std::array<std::uint8_t, 32> seed_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return seed;
}

inline std::shared_ptr<const api::DeviceAuthIdentity> identity(std::string_view device_id = kDeviceId,
                                                               std::uint8_t fill = 7) {
  const auto seed = seed_of(fill);
  return std::make_shared<const api::DeviceAuthIdentity>(
      api::DeviceAuthIdentity{std::string(device_id), DeviceSigningKey(std::span<const std::uint8_t, 32>(seed))});
}

inline std::string token_for(std::string_view account) {
  return auth::testing::jwt(auth::testing::kRs256Header, R"({"sub":")" + std::string(account) + R"("})");
}

// Hands every request to `answer` after recording it; the default answer is a 200 with an empty object.
class RecordingHttpClient final : public net::HttpClient {
 public:
  using Answer = std::function<Result<net::HttpResponse>(const net::HttpRequest&, const net::HttpStreamSink&,
                                                         std::stop_token)>;
  Answer answer = [](const net::HttpRequest&, const net::HttpStreamSink& sink, std::stop_token) {
    net::HttpResponse head{.status = 200};
    if (sink.on_head) sink.on_head(head);
    if (sink.on_chunk) sink.on_chunk("{}");
    return Result<net::HttpResponse>(head);
  };

  Result<net::HttpResponse> send_streamed(const net::HttpRequest& request, const net::HttpStreamSink& sink,
                                          std::stop_token stop) override {
    {
      std::lock_guard lock(mu_);
      requests_.push_back(request);
    }
    return answer(request, sink, stop);
  }
  std::vector<net::HttpRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<net::HttpRequest> requests_;
};

}  // namespace orlix::sync::testing
