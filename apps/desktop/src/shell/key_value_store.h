// The front end's key-value stores: small named JSON documents ("settings.json") in one folder, each an object
// of keys to JSON values, written to disk on every change (through a temporary file and a rename, so a crash
// leaves the old or the new document, never half of one). The temporary file of store "x" is ".x.tmp", a name
// that no store can take.
//   KeyValueStore stores(app_data_root / "stores");
//   stores.set("ui.json", "theme", json::Value("dark"));  auto theme = stores.get("ui.json", "theme");
// Store names come from the page: only 1 to 64 letters, digits, ".", "_" and "-", not starting with ".", so a
// name can never reach outside the folder. Safe from any thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/json/value.h"

namespace orlix::shell {

class KeyValueStore {
 public:
  explicit KeyValueStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Each fails with a validation error for a refused store name, with the I/O error when the folder or file
  // cannot be read or written, and with a serialization error when the stored document is not a JSON object.
  Result<json::Value> get(std::string_view store, std::string_view key);  // null when the key is absent
  Status set(std::string_view store, std::string_view key, json::Value value);
  Result<bool> remove(std::string_view store, std::string_view key);  // false when the key was absent
  Result<std::vector<std::string>> keys(std::string_view store);      // sorted
  Status clear(std::string_view store);

 private:
  Result<std::filesystem::path> file_of(std::string_view store) const;
  Result<json::Value> load(const std::filesystem::path& file) const;
  Status save(const std::filesystem::path& file, const json::Value& document) const;

  std::filesystem::path folder_;
  std::mutex mu_;  // one change at a time, so concurrent sets do not lose each other's keys
};

}  // namespace orlix::shell
