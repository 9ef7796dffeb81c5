/*
 * Builds the two folder layouts by joining fixed names onto a root taken from the environment or
 * the user database, and publishes one layout through a lock-free slot. Both resolvers rely on
 * home_dir(), which the application-data one skips when XDG_DATA_HOME is absolute. The slot starts
 * empty, so get() fails until a set() has succeeded.
 */
#include "app/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace orlix::paths {
namespace {

constexpr const char* kAppIdentifier = "com.orlix.desktop";

std::filesystem::path account_home_dir() {
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup repeats. Growth
    // ends at 1 MiB: from 16384 bytes that is six doublings, after which ERANGE counts as failure.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    // pw_dir points into `buffer`, so the returned path has to copy it.
    return found->pw_dir;
  }
}

}  // namespace

Result<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::filesystem::path(home);
  auto home = account_home_dir();
  if (home.empty()) return error::Error::configuration("Could not determine home directory");
  return home;
}

Result<StorageLayout> resolve() {
  auto home = home_dir();
  if (!home) return home.error();
  const auto root = *home / ".orlix";
  return StorageLayout{root / "agent.toml", root / "logs", root / "models"};
}

Result<AppDataLayout> resolve_app_data() {
  std::filesystem::path data_home;
  // A relative XDG_DATA_HOME is invalid by the XDG rules and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    data_home = xdg;
  } else {
    auto home = home_dir();
    if (!home) return home.error();
    data_home = *home / ".local" / "share";
  }
  const auto root = data_home / kAppIdentifier;
  return AppDataLayout{root, root / "orlix.db", root / "orlix" / "audio", root / "logs"};
}

StorageLayoutSlot::~StorageLayoutSlot() { delete layout_.load(); }

bool StorageLayoutSlot::set(StorageLayout layout) {
  auto* candidate = new StorageLayout(std::move(layout));
  const StorageLayout* expected = nullptr;
  // Only the swap from null succeeds, so a published layout is never replaced and get() can copy
  // it without a lock.
  if (layout_.compare_exchange_strong(expected, candidate, std::memory_order_acq_rel)) return true;
  delete candidate;
  return false;
}

Result<StorageLayout> StorageLayoutSlot::get() const {
  const StorageLayout* layout = layout_.load(std::memory_order_acquire);
  if (layout == nullptr) return error::Error::configuration("Storage layout not initialized");
  return *layout;
}

StorageLayoutSlot& storage_layout_slot() {
  // Never destroyed, so threads that outlive main() can still read it.
  static auto* slot = new StorageLayoutSlot();
  return *slot;
}

}  // namespace orlix::paths
