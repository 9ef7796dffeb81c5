/*
 * Covers the life of a root key: creation, commitment, storage text, derivation of object and
 * asset keys, and the wiping of its bytes. Known answers come from independent digests and from
 * stored vectors. Wiping cannot be seen from outside once a key is gone, so the KeyRelease fixture
 * installs an observer that copies the bytes handed to it at each release into a static list.
 * Tests on that fixture compare both the number of releases and their contents, which ties down
 * when ownership moves and when it ends.
 */
#include "orlix/sync/root_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "crypto_test_support.h"
#include "orlix/sync/engine_conversions.h"
#include "root_key_release_observer.h"

namespace orlix::sync {
namespace {

using KeyBytes = std::array<std::uint8_t, RootKey::kSize>;

// Yields 0, 1, 2 up to 31. All bytes differ, so a key that comes back reordered or shifted is
// noticed, which a filled key would not show.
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
  // 0x01020304 has four different bytes, so its digest depends on the byte order of the epoch.
  // 0xFFFFFFFF is the largest value the 32-bit field can take.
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

// Epoch zero is refused for every key, and the error is CryptoFailure; deriving an asset key for
// epoch zero reports InvalidAsset instead.
TEST(RootKeyCommitment, EpochZeroCannotBeCommittedTo) {
  const RootKey key(counting_bytes());
  Expected<std::string, SyncCryptoError> commitment = key.commitment(0);
  ASSERT_FALSE(commitment);
  EXPECT_EQ(commitment.error(), SyncCryptoError::CryptoFailure);
}

// Records every release of key bytes the module makes while a test runs.
class KeyRelease : public ::testing::Test {
 protected:
  // Static so that the observer lambda, which captures nothing, can append to it. It therefore
  // outlives each test and has to be cleared in SetUp.
  static inline std::vector<KeyBytes> released;

  void SetUp() override {
    released.clear();
    detail::set_root_key_release_observer([](std::span<const std::uint8_t, RootKey::kSize> bytes) {
      // The bytes are copied because the span refers to key memory that is on its way to being
      // freed; keeping the span would leave it dangling.
      KeyBytes copy{};
      std::copy(bytes.begin(), bytes.end(), copy.begin());
      released.push_back(copy);
    });
  }
  // Removes the observer so that keys destroyed by tests outside this fixture are no longer
  // recorded.
  void TearDown() override { detail::set_root_key_release_observer(nullptr); }

  // Also true for an empty list, so callers check the number of releases as well.
  static bool all_released_zeroed() {
    return std::all_of(released.begin(), released.end(), [](const KeyBytes& b) { return b == KeyBytes{}; });
  }
};

TEST_F(KeyRelease, DestroyedKeyIsZeroedBeforeItsMemoryIsFreed) {
  { const RootKey key(filled_bytes(0xA5)); }
  // The key was filled with 0xA5, so a zeroed record shows that the wipe came before the release.
  ASSERT_EQ(released.size(), 1U);
  EXPECT_TRUE(all_released_zeroed());
}

TEST_F(KeyRelease, MovesHandTheBytesOverWithoutCopies) {
  {
    // The keys are filled with 0x11 and 0x22 so that the first byte tells which one an object
    // holds after each move.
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
  // The expected text is compared exactly: upper-case hex of the same digest, one character less
  // or one more all fail to match.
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
    // Counted while the local optional is still alive, so the single release must come from the
    // call itself and not from the end of this scope. Without a key there is nothing to release.
    EXPECT_EQ(released.size(), c.with_key ? 1U : 0U);
    EXPECT_TRUE(all_released_zeroed());
  }
}

TEST_F(KeyRelease, DuplicateIsAnIndependentCopy) {
  // Held in an optional so that the original can be destroyed at a chosen moment while the copy
  // lives on.
  std::optional<RootKey> original(std::in_place, counting_bytes());
  const RootKey copy = original->duplicate();
  original.reset();
  ASSERT_EQ(released.size(), 1U);
  EXPECT_TRUE(all_released_zeroed());
  EXPECT_TRUE(std::equal(copy.bytes().begin(), copy.bytes().end(), counting_bytes().begin()));
}

TEST(RootKeyGenerate, DrawsFreshKeys) {
  const RootKey first = RootKey::generate();
  const RootKey second = RootKey::generate();
  // Two random 32-byte keys coincide with a chance of 2^-256, so this comparison does not fail by
  // accident.
  EXPECT_FALSE(std::equal(first.bytes().begin(), first.bytes().end(), second.bytes().begin()));
  EXPECT_NE(first.commitment(1).value(), RootKey(KeyBytes{}).commitment(1).value());
}

TEST(RootKeyFromStorage, AcceptsOnlyUnpaddedUrlSafeBase64OfThirtyTwoBytes) {
  // Python's base64.urlsafe_b64encode of bytes 0..31 (and of 0..30, 0..32) without its padding.
  const std::string stored = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // 32 bytes are 256 bits and need 43 characters of 6 bits, 258 in all, which leaves two unused
  // bits that must be zero. The stored text ends in "8" (111100); replacing it with "9" (111101)
  // sets an unused bit, so it is refused although the key bits are unchanged. White space is
  // dropped at the ends only.
  const Case cases[] = {
      {"as_stored", stored, true},
      {"trailing_newline", stored + "\n", true},
      {"surrounding_spaces", "  \t" + stored + "  ", true},
      {"padded", stored + "=", false},
      {"42_characters", stored.substr(0, 42), false},
      {"44_characters", stored + "A", false},
      {"decodes_to_31_bytes", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg", false},
      {"decodes_to_33_bytes", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", false},
      {"unused_bits_set", stored.substr(0, 42) + "9", false},
      {"standard_alphabet", "+" + stored.substr(1), false},
      {"inner_space", stored.substr(0, 20) + " " + stored.substr(20), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = RootKey::from_storage(c.text);
    // Both outcomes must agree before the branches below read the key or the error.
    ASSERT_EQ(key.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(std::equal(key->bytes().begin(), key->bytes().end(), counting_bytes().begin()));
    } else {
      EXPECT_EQ(key.error(), SyncCryptoError::InvalidKey);
    }
  }
  // The URL-safe characters themselves: bytes fb ff repeated.
  auto url_safe = RootKey::from_storage("-__7__v_-__7__v_-__7__v_-__7__v_-__7__v_-_8");
  ASSERT_TRUE(url_safe);
  // "-_8" is 62, 63, 60, or the bits 11111011 11111111 and two spare zeros. Even positions
  // therefore hold fb and odd ones ff.
  EXPECT_EQ(url_safe->bytes()[0], 0xfb);
  EXPECT_EQ(url_safe->bytes()[31], 0xff);
}

TEST(RootKeyDerivation, ObjectAndAssetKeysMatchStoredVectors) {
  for (const auto& vector : testing::vectors()["objectKeys"]) {
    SCOPED_TRACE(vector["header"].dump());
    const auto root = testing::from_hex(vector["rootKeyHex"].get<std::string>());
    const RootKey key(std::span<const std::uint8_t, RootKey::kSize>(root.data(), RootKey::kSize));
    auto derived = key.derive_object_key(testing::header_of(vector["header"]));
    ASSERT_TRUE(derived);
    EXPECT_EQ(testing::to_hex(derived->span()), vector["objectKeyHex"]);
  }
  for (const auto& vector : testing::vectors()["assetKeys"]) {
    SCOPED_TRACE(vector.dump());
    const auto root = testing::from_hex(vector["rootKeyHex"].get<std::string>());
    const RootKey key(std::span<const std::uint8_t, RootKey::kSize>(root.data(), RootKey::kSize));
    // Each assetId in the vectors must be a valid UUID, because the parse result is dereferenced
    // directly.
    auto derived = key.derive_asset_key(*parse_uuid_bytes(vector["assetId"].get<std::string>()), vector["keyEpoch"]);
    ASSERT_TRUE(derived);
    EXPECT_EQ(testing::to_hex(derived->span()), vector["assetKeyHex"]);
  }
}

TEST(RootKeyDerivation, RefusesWhatNoKeyExistsFor) {
  const RootKey key(counting_bytes());
  const UuidBytes asset_id{1, 2, 3};
  auto epoch_zero = key.derive_asset_key(asset_id, 0);
  ASSERT_FALSE(epoch_zero);
  EXPECT_EQ(epoch_zero.error(), SyncCryptoError::InvalidAsset);
  // The same asset under two epochs must give different keys, so the epoch takes part in the
  // derivation.
  EXPECT_NE(testing::to_hex(key.derive_asset_key(asset_id, 1)->span()),
            testing::to_hex(key.derive_asset_key(asset_id, 2)->span()));

  SyncHeader header{.protocol_version = 3, .object_id = "x"};
  auto unsupported = key.derive_object_key(header);
  ASSERT_FALSE(unsupported);
  // The error carries the version it refused, so the comparison covers the number 3 as well as the
  // kind of error.
  EXPECT_EQ(unsupported.error(), SyncCryptoError::unsupported_protocol_version(3));
}

}  // namespace
}  // namespace orlix::sync
