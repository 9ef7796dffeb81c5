/*
 * Verifies a minisign signature over an update's bytes with libsodium. The public key is decoded
 * first, then the signature, whose key id has to match; after that come the check over the data
 * and the check of the global signature over the trusted comment. Each failure returns at once, so
 * success means that both verifications passed. The raw key and signature pointers lead into the
 * decoded buffers, which have to stay alive until the last check.
 */
#include "shell/update_signature.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/base64.h"

namespace orlix::shell {
namespace {

constexpr std::size_t kKeyIdSize = 8;

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets text that ends in a newline yield a last empty line, which is trimmed below:
  // "a\r\nb\n" gives {"a", "b"}.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The lines of a file that is itself base64 text.
std::optional<std::vector<std::string>> decoded_lines(std::string_view base64_text) {
  auto bytes = base64::decode(base64_text);
  if (!bytes) return std::nullopt;
  return lines_of(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

error::Error invalid(const char* text) { return error::Error::validation(text); }

}  // namespace

Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                               std::string_view public_key_base64) {
  // Calling this again is fine: libsodium returns 1 when it is already initialised, and only a
  // negative result is a failure.
  if (sodium_init() < 0) return error::Error::external_service("libsodium could not be initialised");

  auto key_lines = decoded_lines(public_key_base64);
  if (!key_lines || key_lines->size() < 2) return invalid("Invalid update public key");
  auto key = base64::decode((*key_lines)[1]);
  // The size, 2 + 8 + 32 = 42 bytes, is tested before the letters, so the indexing and the
  // pointers below stay in range.
  if (!key || key->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return invalid("Invalid update public key");
  }
  const std::uint8_t* key_id = key->data() + 2;
  const std::uint8_t* public_key = key->data() + 2 + kKeyIdSize;

  auto sig_lines = decoded_lines(signature_base64);
  if (!sig_lines || sig_lines->size() < 4) return invalid("Invalid update signature");
  auto signature = base64::decode((*sig_lines)[1]);
  if (!signature || signature->size() != 2 + kKeyIdSize + crypto_sign_BYTES || (*signature)[0] != 'E') {
    return invalid("Invalid update signature");
  }
  const bool prehashed = (*signature)[1] == 'D';
  if (!prehashed && (*signature)[1] != 'd') return invalid("Invalid update signature");
  // The key id is only a label that allows a clearer message; the proof is the verification below.
  if (!std::equal(key_id, key_id + kKeyIdSize, signature->data() + 2)) return invalid("Update signed with another key");
  const std::uint8_t* sig = signature->data() + 2 + kKeyIdSize;

  bool valid = false;
  if (prehashed) {
    // The digest has to be the full 64 bytes, because the signature was made over a digest of that
    // length.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(sig, digest.data(), digest.size(), public_key) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig, data.data(), data.size(), public_key) == 0;
  }
  if (!valid) return invalid("Update signature does not match");

  constexpr std::string_view kTrusted = "trusted comment: ";
  const std::string& trusted_line = (*sig_lines)[2];
  if (trusted_line.rfind(kTrusted, 0) != 0) return invalid("Invalid update signature");
  auto global = base64::decode((*sig_lines)[3]);
  if (!global || global->size() != crypto_sign_BYTES) return invalid("Invalid update signature");
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix, which ties the comment to this signature. The prefix test above keeps the offset
  // within the line.
  std::vector<std::uint8_t> signed_comment(sig, sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted_line.begin() + kTrusted.size(), trusted_line.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), public_key) != 0) {
    return invalid("Update signature's trusted comment does not match");
  }
  return ok();
}

}  // namespace orlix::shell
