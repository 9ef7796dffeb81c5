#include "orlix/core/log.h"

#include <atomic>

#include <fmt/format.h>

namespace orlix::log {
namespace {

struct Installed {
  Filter filter;
  std::unique_ptr<Sink> sink;
};

// Set once and never freed: loggers on other threads, and code running during static destruction, may
// still hold on to it. Readers need only the acquire load because the pointee never changes.
std::atomic<Installed*> g_installed{nullptr};

}  // namespace

bool install(Filter filter, std::unique_ptr<Sink> sink) {
  if (g_installed.load(std::memory_order_acquire) != nullptr) return false;
  auto* candidate = new Installed{std::move(filter), std::move(sink)};
  Installed* expected = nullptr;
  if (!g_installed.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel)) {
    delete candidate;
    return false;
  }
  return true;
}

bool enabled(Level level, std::string_view target) {
  const Installed* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr && installed->sink && installed->filter.enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  const Installed* installed = g_installed.load(std::memory_order_acquire);
  if (installed != nullptr && installed->sink) installed->sink->write(level, target, message);
}

std::string escape_untrusted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // A C1 control in UTF-8: U+009B, for one, starts a control sequence in some terminals.
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace orlix::log
