#include "orlix/sync/url_base64.h"

#include <sodium.h>

#include "sodium_ready.h"

namespace orlix::sync {
namespace {

// libsodium declares its buffers non-null even when they are empty; an empty span or text may have none.
std::uint8_t nothing = 0;
char no_text = 0;

}  // namespace

std::string encode_url_base64(std::span<const std::uint8_t> bytes) {
  ensure_sodium();
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');  // room for the terminating zero
  sodium_bin2base64(text.data(), text.size(), bytes.empty() ? &nothing : bytes.data(), bytes.size(), kVariant);
  text.pop_back();
  return text;
}

std::optional<std::size_t> decode_url_base64(std::string_view text, std::span<std::uint8_t> out) {
  ensure_sodium();
  std::size_t length = 0;
  // No end pointer: a character that stops decoding ("=" included) makes the whole text fail.
  if (sodium_base642bin(out.empty() ? &nothing : out.data(), out.size(), text.empty() ? &no_text : text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  return length;
}

}  // namespace orlix::sync
