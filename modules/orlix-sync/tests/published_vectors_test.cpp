// The primitives the sync cryptography rests on, against their published test vectors.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "crypto_test_support.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/hkdf.h"

namespace orlix::sync {
namespace {

using testing::from_hex;
using testing::to_hex;

// Builds the half-open range [from, to), so counting(0x00, 0x0d) gives 13 bytes. The bounds are
// int because the end may be 0x100, which a byte cannot hold: counting(0xb0, 0x100) gives 80 bytes
// ending in 0xff.
std::vector<std::uint8_t> counting(int from, int to) {
  std::vector<std::uint8_t> out;
  for (int b = from; b < to; ++b) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(HkdfSha256, MatchesRfc5869Cases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> ikm, salt, info;
    std::size_t length;
    const char* okm;
  };
  const Case cases[] = {
      {"basic", std::vector<std::uint8_t>(22, 0x0b), counting(0x00, 0x0d), counting(0xf0, 0xfa), 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {"longer_inputs_and_output", counting(0x00, 0x50), counting(0x60, 0xb0), counting(0xb0, 0x100), 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c"
       "2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"empty_salt_and_info", std::vector<std::uint8_t>(22, 0x0b), {}, {}, 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size of the output buffer is the requested length. SHA-256 yields 32 bytes a block, so
    // 42 takes two blocks and 82 takes three, with the last one cut short in both cases.
    std::vector<std::uint8_t> okm(c.length);
    // Salt comes before input key material here, while Case lists ikm first. Both are byte
    // vectors, so swapped arguments would still compile and only the digests would differ.
    hkdf_sha256(c.salt, c.ikm, c.info, okm);
    EXPECT_EQ(to_hex(okm), c.okm);
  }
}

// The sealing primitive the payloads and audio chunks use, as the CFRG XChaCha20-Poly1305 draft defines it.
TEST(XChaCha20Poly1305, MatchesTheDraftAeadVector) {
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would "
      "be it.";
  const auto aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  const auto key = from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const auto nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
  // The extra 16 bytes hold the Poly1305 tag, which libsodium appends to the ciphertext; it is the
  // last, separate literal in the expected text.
  std::vector<std::uint8_t> sealed(plaintext.size() + 16);
  // The first nullptr declines the output length, which is known to be plaintext plus 16. The
  // second is the secret nonce parameter, which this construction does not use.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_encrypt(
                sealed.data(), nullptr, reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size(),
                aad.data(), aad.size(), nullptr, nonce.data(), key.data()),
            0);
  EXPECT_EQ(to_hex(sealed),
            "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c670"
            "8c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9"
            "768812f615c68b13b52e"
            "c0875924c1c7987947deafd8780acf49");
}

TEST(DeviceSigningKey, MatchesRfc8032TestOne) {
  const auto seed = from_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  // The span has a fixed extent of 32 and does not check the vector behind it, so the seed text
  // must decode to at least 32 bytes.
  const DeviceSigningKey key(std::span<const std::uint8_t, 32>(seed.data(), 32));
  EXPECT_EQ(to_hex(key.public_key()), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  // Ed25519 signatures are deterministic, so signing the empty message can be compared with a
  // fixed text.
  EXPECT_EQ(to_hex(key.sign({})),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0"
            "595bbe24655141438e7a100b");
}

}  // namespace
}  // namespace orlix::sync
