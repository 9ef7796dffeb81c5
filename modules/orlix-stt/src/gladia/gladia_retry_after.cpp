// How long the service asks a client to wait before it tries again.
#include <algorithm>
#include <charconv>

#include "orlix/core/white_space.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {

namespace {

constexpr std::uint64_t kLongestRetryAfterSeconds = 30;

bool is_visible_ascii_or_tab(char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }

}  // namespace

std::optional<std::chrono::seconds> GladiaEngine::parse_retry_after(const net::HttpHeaders& headers) {
  const auto header = net::find_header(headers, "Retry-After");
  if (!header || !std::all_of(header->begin(), header->end(), is_visible_ascii_or_tab)) return std::nullopt;
  std::string_view value = text::trim_white_space(*header);
  if (value.starts_with('+')) value.remove_prefix(1);
  // Digits only: a sign, a fraction or an HTTP date give nothing.
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t seconds = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || seconds == 0) return std::nullopt;
  return std::chrono::seconds(std::min(seconds, kLongestRetryAfterSeconds));
}

}  // namespace orlix::stt
