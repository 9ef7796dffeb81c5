// The language-model client of the tests of operations built on it: talks to the shared fake server, with the
// defaults ("low" thinking, 8192 output tokens) that operations copy into their requests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "orlix/ai/gemini.h"
#include "orlix/ai/testing/fake_language_model_server.h"
#include "orlix/net/curl_http_client.h"

namespace orlix::ai::testing {

inline std::shared_ptr<const GeminiClient> make_test_client(const FakeLanguageModelServer& model) {
  using namespace std::chrono_literals;
  auto client = GeminiClient::create({.api_key = "test-key",
                                      .model = "gemini-2.5-flash",
                                      .endpoint = model.endpoint(),
                                      .thinking_level = "low",
                                      .max_output_tokens = 8192,
                                      .timeout = 5s},
                                     std::make_shared<net::CurlHttpClient>());
  EXPECT_TRUE(client);
  return client ? *client : nullptr;
}

// Waits until the detached tasks that borrowed `client` have let it go, so that their requests have ended
// before the test looks at what the server received. `holders` counts the test's own references.
inline void wait_for_detached_tasks(const std::shared_ptr<const GeminiClient>& client, long holders) {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (client.use_count() > holders) {
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "a detached task still holds the client";
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace orlix::ai::testing
