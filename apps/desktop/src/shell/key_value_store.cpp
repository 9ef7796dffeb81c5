/*
 * Stores each document as one file and keeps no copy in memory, so each read goes to disk. An
 * operation checks the store name through file_of, takes the mutex, then loads the whole document
 * with load; changes are written back whole with save. clear skips the load and writes an empty
 * object. Failures come back as error results at the step where they occur.
 */
#include "shell/key_value_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::shell {
namespace {

// Without separators a name stays one path component, and the rule on the first character excludes
// "." and ".."; "a..b" is allowed. Bytes outside ASCII are refused, so the limit of 64 counts
// characters as well as bytes.
bool is_allowed_store_name(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> KeyValueStore::file_of(std::string_view store) const {
  if (!is_allowed_store_name(store)) return error::Error::validation("Invalid store name: " + std::string(store));
  return folder_ / std::string(store);
}

// A missing file counts as an empty object, so get returns null and the first set creates the
// store. A failed existence check is reported instead, so that it is not taken for an empty store
// and overwritten.
Result<json::Value> KeyValueStore::load(const std::filesystem::path& file) const {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    if (ec) return error::Error::io(ec);
    return json::Value::object();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return error::Error::io(std::make_error_code(std::errc::permission_denied));
  std::ostringstream text;
  text << in.rdbuf();
  auto document = json::parse_value(text.str());
  if (!document) return document.error();
  if (!document->is_object()) return error::Error::validation("Store is not a JSON object: " + file.filename().string());
  return document;
}

// Call with mu_ held: the temporary name is fixed per store, so two saves at once would write to
// the same file.
Status KeyValueStore::save(const std::filesystem::path& file, const json::Value& document) const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return error::Error::io(ec);
  // A store name never starts with ".", so no store can be named like the temporary file and lose its
  // document to another store's save.
  const auto temporary = file.parent_path() / ("." + file.filename().string() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << json::json_value_to_string(document);
    out.flush();
    // Checked before the rename, so a failed write, such as on a full disk, leaves the stored
    // document as it was.
    if (!out) return error::Error::io(std::make_error_code(std::errc::io_error));
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) return error::Error::io(ec);
  return ok();
}

Result<json::Value> KeyValueStore::get(std::string_view store, std::string_view key) {
  auto file = file_of(store);
  if (!file) return file.error();
  std::lock_guard lock(mu_);
  auto document = load(*file);
  if (!document) return document.error();
  auto found = document->find(std::string(key));
  // A key stored with the value null reads the same as an absent key; keys() tells them apart.
  return found == document->end() ? json::Value() : *found;
}

Status KeyValueStore::set(std::string_view store, std::string_view key, json::Value value) {
  auto file = file_of(store);
  if (!file) return file.error();
  std::lock_guard lock(mu_);
  auto document = load(*file);
  if (!document) return document.error();
  (*document)[std::string(key)] = std::move(value);
  return save(*file, *document);
}

Result<bool> KeyValueStore::remove(std::string_view store, std::string_view key) {
  auto file = file_of(store);
  if (!file) return file.error();
  std::lock_guard lock(mu_);
  auto document = load(*file);
  if (!document) return document.error();
  // Nothing changed, so the file is not rewritten.
  if (document->erase(std::string(key)) == 0) return false;
  if (auto saved = save(*file, *document); !saved) return saved.error();
  return true;
}

Result<std::vector<std::string>> KeyValueStore::keys(std::string_view store) {
  auto file = file_of(store);
  if (!file) return file.error();
  std::lock_guard lock(mu_);
  auto document = load(*file);
  if (!document) return document.error();
  std::vector<std::string> names;
  for (const auto& [name, value] : document->items()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Does not read the old document, so it also resets a store whose content load would reject. The
// file stays, holding an empty object, and is created if missing.
Status KeyValueStore::clear(std::string_view store) {
  auto file = file_of(store);
  if (!file) return file.error();
  std::lock_guard lock(mu_);
  return save(*file, json::Value::object());
}

}  // namespace orlix::shell
