/*
 * Pins SHA-256 to known digests, both for a whole buffer and for a hash fed piece by piece, and
 * pins the lower-case, zero-filled text form. The two long inputs share one expected digest, so
 * both routes must agree.
 */
#include "orlix/sync/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::sync {
namespace {

// Expected digests computed with sha256sum, not with the code under test.
TEST(Sha256, KnownVectors) {
  struct Case {
    const char* name;
    std::string input;
    const char* hex;
  };
  // The digest of "n399" starts with byte 0x0a, so a writer that dropped leading zeros would give
  // 63 digits and fail here.
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"first_byte_below_sixteen", "n399", "0ac0e931fb7c7d90585e4ab6b0052b20ee6f547ef5f5c9f67fae3afc5ca9ca37"},
      {"hundred_thousand_bytes", std::string(100000, 'a'),
       "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sha256_hex(c.input), c.hex);
    EXPECT_EQ(hex_digest(sha256_digest_of_buffer(c.input)), c.hex);
  }
}

TEST(Sha256, RunningHashEqualsOneShot) {
  const std::string text(100000, 'a');
  Sha256 hash;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // 100000 bytes make 24 full pieces of 4096 and a last one of 1696. That leaves 32 bytes past the
  // last 64-byte block for finish() to handle.
  for (std::size_t at = 0; at < text.size(); at += 4096) {
    hash.update(std::span(bytes + at, std::min<std::size_t>(4096, text.size() - at)));
  }
  EXPECT_EQ(hex_digest(hash.finish()), "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee");
}

TEST(Sha256, HexDigitsAreLowerCaseAndZeroFilled) {
  Sha256Digest digest{};
  digest[0] = 0x0A;
  digest[1] = 0xFF;
  const std::string text = hex_digest(digest);
  EXPECT_EQ(text.size(), 64U);
  EXPECT_EQ(text.substr(0, 6), "0aff00");
  std::string one;
  lower_hex_byte(one, 0x05);
  EXPECT_EQ(one, "05");
}

}  // namespace
}  // namespace orlix::sync
