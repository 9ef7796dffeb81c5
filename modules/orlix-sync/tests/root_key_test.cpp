#include "orlix/sync/root_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "orlix/sync/engine_conversions.h"
#include "root_key_release_observer.h"

namespace orlix::sync {
namespace {

using KeyBytes = std::array<std::uint8_t, RootKey::kSize>;

KeyBytes counting_bytes() {
  KeyBytes b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

KeyBytes filled_bytes(std::uint8_t v) {
  KeyBytes b{};
  b.fill(v);
  return b;
}

// Computed with Python's hashlib over "orlix/sync/key-commitment/v1", struct.pack(">I", epoch) and the key,
// not with the code under test.
constexpr const char* kCountingEpoch1 = "e8cfd350870279b82a31b45ab9ea8007067e2f66c7e5c9edaacba436266f4f4b";

TEST(RootKeyCommitment, MatchesIndependentDigests) {
  struct Case {
    const char* name;
    KeyBytes key;
    std::uint32_t epoch;
    const char* hex;
  };
  const Case cases[] = {
      {"epoch_1", counting_bytes(), 1, kCountingEpoch1},
      {"epoch_2", counting_bytes(), 2, "9d9a7e688813e9026ae3912c09758425e1c09a90b0c5a026d60a2c363764afe5"},
      {"epoch_bytes_big_endian", counting_bytes(), 0x01020304,
       "40ef9bc74396d7e40fa844930e18502044d4d5263d20a601df08cc16a034aa3f"},
      {"largest_epoch", counting_bytes(), 0xFFFFFFFF,
       "5c9feefd0fea0e03b2a5a7afb8da4539279af4ffeac94730267137b481a9139a"},
      {"other_key", filled_bytes(0xA5), 7, "86ab05b5e78596b05644c7ba40a6821535df9d7540b8fe79b21b0c5d601da0a5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RootKey key(c.key);
    Expected<std::string, SyncCryptoError> commitment = key.commitment(c.epoch);
    ASSERT_TRUE(commitment);
    EXPECT_EQ(*commitment, c.hex);
  }
}

TEST(RootKeyCommitment, EpochZeroCannotBeCommittedTo) {
  const RootKey key(counting_bytes());
  Expected<std::string, SyncCryptoError> commitment = key.commitment(0);
  ASSERT_FALSE(commitment);
  EXPECT_EQ(commitment.error(), SyncCryptoError::CryptoFailure);
}

// Records every release of key bytes the module makes while a test runs.
class KeyRelease : public ::testing::Test {
 protected:
  static inline std::vector<KeyBytes> released;

  void SetUp() override {
    released.clear();
    detail::set_root_key_release_observer([](std::span<const std::uint8_t, RootKey::kSize> bytes) {
      KeyBytes copy{};
      std::copy(bytes.begin(), bytes.end(), copy.begin());
      released.push_back(copy);
    });
  }
  void TearDown() override { detail::set_root_key_release_observer(nullptr); }

  static bool all_released_zeroed() {
    return std::all_of(released.begin(), released.end(), [](const KeyBytes& b) { return b == KeyBytes{}; });
  }
};

TEST_F(KeyRelease, DestroyedKeyIsZeroedBeforeItsMemoryIsFreed) {
  { const RootKey key(filled_bytes(0xA5)); }
  ASSERT_EQ(released.size(), 1U);
  EXPECT_TRUE(all_released_zeroed());
}

TEST_F(KeyRelease, MovesHandTheBytesOverWithoutCopies) {
  {
    RootKey first(filled_bytes(0x11));
    RootKey second(std::move(first));
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(second.bytes()[0], 0x11);

    RootKey third(filled_bytes(0x22));
    third = std::move(second);  // the key third held is released now
    ASSERT_EQ(released.size(), 1U);
    EXPECT_EQ(third.bytes()[0], 0x11);
  }
  EXPECT_EQ(released.size(), 2U);  // one per key made, none for the moved-from shells
  EXPECT_TRUE(all_released_zeroed());
}

TEST_F(KeyRelease, CommitmentCheckReleasesTheKeyZeroedInEveryCase) {
  struct Case {
    const char* name;
    bool with_key;
    std::uint32_t epoch;
    std::string expected;
    bool matches;
  };
  const std::string right = kCountingEpoch1;
  std::string upper = right;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  const Case cases[] = {
      {"right_key_and_epoch", true, 1, right, true},
      {"other_epoch", true, 2, right, false},
      {"no_key", false, 1, right, false},
      {"epoch_zero", true, 0, right, false},
      {"upper_case_text", true, 1, upper, false},
      {"shorter_text", true, 1, right.substr(0, 63), false},
      {"longer_text", true, 1, right + "0", false},
      {"empty_text", true, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    released.clear();
    std::optional<RootKey> key;
    if (c.with_key) key.emplace(counting_bytes());
    EXPECT_EQ(root_key_matches_commitment(std::move(key), c.epoch, c.expected), c.matches);
    EXPECT_EQ(released.size(), c.with_key ? 1U : 0U);
    EXPECT_TRUE(all_released_zeroed());
  }
}

}  // namespace
}  // namespace orlix::sync
