// Where Orlix keeps its files. Two roots:
//  - the dot-folder "~/.orlix": agent configuration, daily interaction logs, downloaded models (StorageLayout);
//  - the application-data folder "$XDG_DATA_HOME/com.orlix.desktop", or "~/.local/share/com.orlix.desktop"
//    when XDG_DATA_HOME is unset, empty or relative: database, recordings and the log file (AppDataLayout).
// The home directory is HOME when set and non-empty, else the current account's entry in the user database.
// Resolving creates nothing on disk; each user of a path creates what it needs, the two roots private to the
// user (private_files.h).
//   auto layout = paths::resolve();  if (!layout) return layout.error();
//   paths::storage_layout_slot().set(*layout);
// Functions read the environment and are safe on any thread as long as nobody changes the environment.
#pragma once

#include <atomic>
#include <filesystem>

#include "orlix/core/result.h"

namespace orlix::paths {

struct StorageLayout {
  std::filesystem::path agent_config_file;  // ~/.orlix/agent.toml
  std::filesystem::path logs_dir;           // ~/.orlix/logs, the daily interaction logs
  std::filesystem::path models_dir;         // ~/.orlix/models
  friend bool operator==(const StorageLayout&, const StorageLayout&) = default;
};

struct AppDataLayout {
  std::filesystem::path root;            // the application-data folder itself
  std::filesystem::path database_file;   // root/orlix.db
  std::filesystem::path recordings_dir;  // root/orlix/audio
  std::filesystem::path log_dir;         // root/logs, holding the application log file
  friend bool operator==(const AppDataLayout&, const AppDataLayout&) = default;
};

// The home directory; a Configuration error "Could not determine home directory" when neither HOME nor the
// user database gives one.
Result<std::filesystem::path> home_dir();

// The dot-folder layout; fails like home_dir().
Result<StorageLayout> resolve();

// The application-data layout; fails like home_dir() unless an absolute XDG_DATA_HOME makes home unneeded.
Result<AppDataLayout> resolve_app_data();

// Holds at most one StorageLayout; the first set() wins and later ones are ignored. Reads take no lock.
class StorageLayoutSlot {
 public:
  StorageLayoutSlot() = default;
  StorageLayoutSlot(const StorageLayoutSlot&) = delete;
  StorageLayoutSlot& operator=(const StorageLayoutSlot&) = delete;
  ~StorageLayoutSlot();

  // Returns true when `layout` was stored, false when the slot already held one (which stays).
  bool set(StorageLayout layout);
  // The stored layout, or a Configuration error "Storage layout not initialized".
  Result<StorageLayout> get() const;

 private:
  std::atomic<const StorageLayout*> layout_{nullptr};
};

// The process-wide slot, filled once at start-up after resolve() succeeds.
StorageLayoutSlot& storage_layout_slot();

}  // namespace orlix::paths
