/*
 * Tests the wiping of secret buffers and strings, and the strict base64 text form used to carry
 * bytes. Moving a buffer must empty its source, and decoding must accept exactly one spelling for
 * each byte sequence. The encoder, the decoder and the capacity helper are also checked against
 * one another for lengths 0 to 9.
 */
#include "orlix/sync/secret_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "orlix/sync/url_base64.h"

namespace orlix::sync {
namespace {

TEST(SecretBytes, MovingLeavesZerosBehind) {
  SecretBytes<4> first;
  std::fill(first.span().begin(), first.span().end(), 0xA5);
  SecretBytes<4> second(std::move(first));
  // Reads the moved-from object on purpose: zeros in the source are part of what SecretBytes
  // promises, hence the lint exception.
  EXPECT_TRUE(std::all_of(first.span().begin(), first.span().end(), [](auto b) { return b == 0; }));  // NOLINT
  EXPECT_TRUE(std::all_of(second.span().begin(), second.span().end(), [](auto b) { return b == 0xA5; }));

  SecretBytes<4> third;
  third = std::move(second);
  EXPECT_TRUE(std::all_of(second.span().begin(), second.span().end(), [](auto b) { return b == 0; }));  // NOLINT
  EXPECT_EQ(third.span()[3], 0xA5);
}

TEST(SecretBytes, WipedStringIsEmpty) {
  std::string text = "OXS1-000102";
  wipe_string(text);
  EXPECT_TRUE(text.empty());
}

TEST(UrlBase64, DecodesOnlyCanonicalUnpaddedText) {
  struct Case {
    const char* text;
    std::size_t room;
    std::optional<std::string> bytes;
  };
  // "YQ" is 011000 010000: eight bits give "a" and the last four are spare. "YR" ends in 010001
  // and would decode to the same byte, so it is refused to keep the text form unique.
  const Case cases[] = {
      {"", 4, ""},
      {"YQ", 4, "a"},
      {"YWI", 4, "ab"},
      {"YWJj", 4, "abc"},
      {"-_8", 4, "\xfb\xff"},
      {"Y", 4, std::nullopt},     // a length of 1 modulo 4
      {"YR", 4, std::nullopt},    // unused bits set
      {"YQ==", 4, std::nullopt},  // padding
      {"+/8", 4, std::nullopt},   // the standard alphabet
      {"YW Jj", 4, std::nullopt},
      {"YWJj", 2, std::nullopt},  // more bytes than room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> out(c.room);
    const auto length = decode_url_base64(c.text, out);
    ASSERT_EQ(length.has_value(), c.bytes.has_value());
    if (c.bytes) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*length)), *c.bytes);
      // The capacity is computed from the text length alone and must never be less than the
      // decoded length.
      EXPECT_LE(*length, url_base64_decoded_capacity(std::string_view(c.text).size()));
    }
  }
}

TEST(UrlBase64, EncodingRoundTripsEveryLengthWithinTheStatedCapacity) {
  // Zero to nine covers each remainder modulo 3 several times, and so text endings of zero, two
  // and three characters.
  for (std::size_t n = 0; n <= 9; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    const std::string text = encode_url_base64(bytes);
    EXPECT_EQ(text.find('='), std::string::npos);
    // Without padding the capacity is exact: 4 bytes become 6 characters, and 6 * 6 / 8 rounds
    // down to 4.
    ASSERT_EQ(url_base64_decoded_capacity(text.size()), n);
    std::vector<std::uint8_t> back(n);
    EXPECT_EQ(decode_url_base64(text, back), n);
    EXPECT_EQ(back, bytes);
  }
}

}  // namespace
}  // namespace orlix::sync
