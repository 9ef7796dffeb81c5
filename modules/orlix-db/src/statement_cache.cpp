#include "statement_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace orlix::db::statement_cache {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// What one connection keeps: its idle statements by text, and the text of each one in use that goes back.
class Kept {
 public:
  ~Kept() {
    for (auto& [sql, idle] : idle_) sqlite3_finalize(idle.stmt);
  }

  sqlite3_stmt* take(std::string_view sql) {
    const auto it = idle_.find(sql);
    if (it == idle_.end()) return nullptr;
    auto node = idle_.extract(it);
    sqlite3_stmt* stmt = node.mapped().stmt;
    in_use_.emplace(stmt, std::move(node.key()));
    return stmt;
  }

  void track(sqlite3_stmt* stmt, std::string_view sql) { in_use_.emplace(stmt, std::string(sql)); }

  // Whether `stmt` was one of this connection's in use; it is kept or finalized then.
  bool give_back(sqlite3_stmt* stmt) {
    const auto it = in_use_.find(stmt);
    if (it == in_use_.end()) return false;
    std::string sql = std::move(it->second);
    in_use_.erase(it);
    if (idle_.contains(std::string_view(sql))) {
      sqlite3_finalize(stmt);
      return true;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (idle_.size() >= kKeptPerConnection) evict_oldest();
    idle_.emplace(std::move(sql), Idle{stmt, ++clock_});
    return true;
  }

 private:
  struct Idle {
    sqlite3_stmt* stmt;
    std::uint64_t given_back;  // when, on this connection's own count
  };

  void evict_oldest() {
    const auto oldest = std::min_element(idle_.begin(), idle_.end(), [](const auto& a, const auto& b) {
      return a.second.given_back < b.second.given_back;
    });
    sqlite3_finalize(oldest->second.stmt);
    idle_.erase(oldest);
  }

  std::unordered_map<std::string, Idle, TextHash, std::equal_to<>> idle_;
  std::unordered_map<sqlite3_stmt*, std::string> in_use_;
  std::uint64_t clock_ = 0;
};

// Every connection keeping statements, by handle. A handle stays allocated until its last statement is
// finalized (connections close with sqlite3_close_v2), so no new connection can take over the handle of
// one whose statements are still in use.
struct Registry {
  std::mutex mutex;
  std::unordered_map<sqlite3*, std::unique_ptr<Kept>> connections;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void start(sqlite3* db) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.connections.try_emplace(db, std::make_unique<Kept>());
}

void stop(sqlite3* db) {
  std::unique_ptr<Kept> kept;
  {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.connections.find(db);
    if (it == r.connections.end()) return;
    kept = std::move(it->second);
    r.connections.erase(it);
  }
}

sqlite3_stmt* take(sqlite3* db, std::string_view sql) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto it = r.connections.find(db);
  return it == r.connections.end() ? nullptr : it->second->take(sql);
}

void track(sqlite3_stmt* stmt, std::string_view sql) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  const auto it = r.connections.find(sqlite3_db_handle(stmt));
  if (it != r.connections.end()) it->second->track(stmt, sql);
}

void release(sqlite3_stmt* stmt) {
  if (stmt == nullptr) return;
  {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.connections.find(sqlite3_db_handle(stmt));
    if (it != r.connections.end() && it->second->give_back(stmt)) return;
  }
  sqlite3_finalize(stmt);
}

}  // namespace orlix::db::statement_cache
