/*
 * Turns a root key into text a person can write down, and back. Both directions share
 * fill_code_bytes: recovery_code() prints the key and its checksum as grouped hex digits, while
 * parse() decodes the digits, computes the checksum anew from the decoded key and compares. Every
 * refusal gives the same InvalidKey, whether prefix, length, digit or checksum was wrong.
 */
#include "orlix/sync/recovery_code.h"

#include <sodium.h>

#include <algorithm>

#include "orlix/core/white_space.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/secret_bytes.h"

namespace orlix::sync {
namespace {

constexpr std::size_t kChecksumBytes = 4;
// With a 32-byte key this is 36 bytes, hence 72 hex digits in 12 groups of 6.
constexpr std::size_t kCodeBytes = RootKey::kSize + kChecksumBytes;
constexpr std::size_t kGroupDigits = 6;

// The key bytes followed by the first four bytes of their SHA-256.
void fill_code_bytes(std::span<const std::uint8_t, RootKey::kSize> key, SecretBytes<kCodeBytes>& out) {
  std::copy(key.begin(), key.end(), out.data());
  SecretBytes<32> digest;
  crypto_hash_sha256(digest.data(), key.data(), key.size());
  std::copy_n(digest.data(), kChecksumBytes, out.data() + RootKey::kSize);
}

// Knows upper-case digits only, because parse() raises the text to upper case first; -1 marks any
// other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wipes every text that held digits of the key when the parse ends, however it ends.
struct WipedTexts {
  std::string upper;
  std::string digits;
  ~WipedTexts() {
    wipe_string(upper);
    wipe_string(digits);
  }
};

}  // namespace

std::string RootKey::recovery_code() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  SecretBytes<kCodeBytes> code_bytes;
  fill_code_bytes(bytes(), code_bytes);
  std::string code(kRecoveryCodePrefix);
  // Reserved before the first key digit is added, so the string does not grow midway and leave
  // digits in a freed buffer. Beyond the prefix that is 72 digits and 72 / 6 - 1 = 11 dashes.
  code.reserve(kRecoveryCodePrefix.size() + kCodeBytes * 2 + kCodeBytes * 2 / kGroupDigits - 1);
  for (std::size_t i = 0; i < kCodeBytes; ++i) {
    // A byte gives two digits, so a dash falls before bytes 3, 6, 9 and so on up to 33.
    if (i > 0 && (2 * i) % kGroupDigits == 0) code += '-';
    code += kDigits[code_bytes.data()[i] >> 4];
    code += kDigits[code_bytes.data()[i] & 0xF];
  }
  return code;
}

Expected<RootKey, SyncCryptoError> RecoveryCode::parse(std::string_view text) {
  WipedTexts texts;
  texts.upper.assign(text::trim_white_space(text));
  for (char& c : texts.upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!std::string_view(texts.upper).starts_with(kRecoveryCodePrefix)) return SyncCryptoError::InvalidKey;
  // Room for the longest possible result keeps the appends from reallocating, since WipedTexts can
  // wipe only the final buffer.
  texts.digits.reserve(texts.upper.size());
  for (char c : std::string_view(texts.upper).substr(kRecoveryCodePrefix.size())) {
    // Dashes after the prefix may stand anywhere or be left out; a space inside the code stays and
    // is refused later.
    if (c != '-') texts.digits += c;
  }
  if (texts.digits.size() != kCodeBytes * 2) return SyncCryptoError::InvalidKey;

  SecretBytes<kCodeBytes> decoded;
  for (std::size_t i = 0; i < kCodeBytes; ++i) {
    const int high = hex_value(texts.digits[2 * i]);
    const int low = hex_value(texts.digits[2 * i + 1]);
    if (high < 0 || low < 0) return SyncCryptoError::InvalidKey;
    decoded.data()[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  SecretBytes<kCodeBytes> expected;
  fill_code_bytes(decoded.span().first<RootKey::kSize>(), expected);
  // Compares in constant time, so the duration does not tell how many checksum bytes matched.
  if (sodium_memcmp(expected.data() + RootKey::kSize, decoded.data() + RootKey::kSize, kChecksumBytes) != 0) {
    return SyncCryptoError::InvalidKey;
  }
  return RootKey(decoded.span().first<RootKey::kSize>());
}

}  // namespace orlix::sync
