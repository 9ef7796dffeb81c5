// Helpers of the sync cryptography tests: hexadecimal texts, the stored fixed-key vectors, readable errors and
// a fixed nonce source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nonce_source.h"
#include "orlix/json/convert.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/sync_crypto_error.h"

namespace orlix::sync {

namespace test_data {
extern const std::string_view crypto_vectors;  // tests/data/crypto_vectors.json
}  // namespace test_data

inline void PrintTo(const SyncCryptoError& e, std::ostream* os) {
  static constexpr const char* kNames[] = {"UnsupportedProtocolVersion", "InvalidHeader", "InvalidDeviceAuth",
                                           "PayloadTooLarge", "InvalidEnvelope", "InvalidKey", "CryptoFailure",
                                           "InvalidAsset", "Io"};
  *os << kNames[static_cast<int>(e.kind())];
  if (e.kind() == SyncCryptoError::Kind::UnsupportedProtocolVersion) *os << "(" << e.found_protocol_version() << ")";
  if (e.kind() == SyncCryptoError::Kind::Io) *os << "(" << e.io_text() << ")";
}

namespace testing {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The stored vectors, read once.
inline const nlohmann::json& vectors() {
  static const nlohmann::json parsed = nlohmann::json::parse(test_data::crypto_vectors);
  return parsed;
}

// A header as the JSON reader makes it from a vector's header object.
inline SyncHeader header_of(const nlohmann::json& header) {
  auto read = json::from_text<SyncHeader>(header.dump());
  EXPECT_TRUE(read) << header.dump();
  return read ? *read : SyncHeader{};
}

// Puts the given nonces, in order, in place of the random source while it lives; then restores the source.
class FixedNonces {
 public:
  explicit FixedNonces(std::vector<std::vector<std::uint8_t>> nonces) {
    queue().assign(nonces.begin(), nonces.end());
    detail::set_nonce_source([](std::span<std::uint8_t> nonce) {
      ASSERT_FALSE(queue().empty()) << "more nonces drawn than the vector has";
      ASSERT_EQ(queue().front().size(), nonce.size());
      std::copy(queue().front().begin(), queue().front().end(), nonce.begin());
      queue().pop_front();
    });
  }
  ~FixedNonces() {
    detail::set_nonce_source(nullptr);
    queue().clear();
  }
  FixedNonces(const FixedNonces&) = delete;
  FixedNonces& operator=(const FixedNonces&) = delete;

  static std::size_t left() { return queue().size(); }

 private:
  static std::deque<std::vector<std::uint8_t>>& queue() {
    static std::deque<std::vector<std::uint8_t>> nonces;
    return nonces;
  }
};

}  // namespace testing
}  // namespace orlix::sync
