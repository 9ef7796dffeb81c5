#include "orlix/core/log.h"

#include <atomic>

#include <fmt/format.h>

#include "orlix/core/quoted.h"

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

std::string escape_untrusted(std::string_view text) { return text::escape_controls(text, text::QuoteEscapes::Bare); }

}  // namespace orlix::log
