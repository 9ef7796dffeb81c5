/*
 * Converts between bytes and standard padded Base64, and reads the URL-safe spelling too. encode
 * and the decode table share one alphabet, so both directions agree. decode is strict: it accepts
 * just the padded, canonical form and returns nullopt otherwise. decode_url rewrites its input to
 * the standard alphabet, adds missing padding and hands the result to decode.
 */
#include "orlix/core/base64.h"

#include <array>

namespace orlix::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Table values run from 0 to 63, so 0xFF cannot collide with a decoded character.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr auto kDecode = make_decode_table();

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46 and so "TWFu".
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = bytes[i] << 16;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The length is a multiple of 4 here, so a text that is not empty has a second-to-last
  // character.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t data_chars = text.size() - padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    const std::uint8_t v = kDecode[static_cast<unsigned char>(text[i])];
    if (v == kInvalid) return std::nullopt;  // also catches "=" before the padding
    group = (group << 6) | v;
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  // The last group: 2 characters carry one byte and 4 spare bits, 3 carry two bytes and 2 spare bits; a
  // canonical encoder leaves the spare bits zero, so anything else is a second spelling of the same bytes.
  if (padding == 2) {
    // "TQ==" leaves group 0x4D0, whose low 4 bits are zero, and yields 0x4D; "TR==" leaves 0x4D1
    // and is refused.
    if ((group & 0xF) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (padding == 1) {
    if ((group & 0x3) != 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_url(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    // Must run before the replacements below, which produce these same characters.
    if (c == '+' || c == '/') return std::nullopt;
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  // A remainder of 1 can't be completed: a lone character carries 6 bits, less than a byte.
  if (standard.find('=') == std::string::npos && standard.size() % 4 != 1) {
    std::string padded = standard;
    // The outer modulo turns 4 into 0 for a length that already fits; length 6 gets two signs,
    // length 7 one.
    padded.append((4 - padded.size() % 4) % 4, '=');
    if (auto bytes = decode(padded)) return bytes;
  }
  return decode(standard);
}

}  // namespace orlix::base64
