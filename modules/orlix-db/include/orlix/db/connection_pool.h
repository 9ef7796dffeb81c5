// A small pool of connections to one database, shared by the whole application.
//   auto pool = ConnectionPool::open(*parse_locator(locator), {});
//   auto conn = (*pool)->acquire(); if (!conn) return conn.error();
//   (*conn)->prepare("SELECT 1");   // the connection goes back to the pool when `conn` is destroyed
// Safe to use from any thread. A Lease is used by one thread at a time and keeps its pool alive. Connections
// are opened on demand up to the limit and kept open for the life of the pool; an in-memory database gets
// one connection, since every connection to it would see a database of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/locator.h"

namespace orlix::db {

struct PoolOptions {
  std::size_t max_connections = 4;
  std::chrono::milliseconds acquire_timeout{30'000};
};

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
 public:
  // A connection borrowed from the pool; destroying it hands the connection back.
  class Lease {
   public:
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    friend class ConnectionPool;
    Lease(std::shared_ptr<ConnectionPool> pool, std::unique_ptr<Connection> conn)
        : pool_(std::move(pool)), conn_(std::move(conn)) {}
    std::shared_ptr<ConnectionPool> pool_;
    std::unique_ptr<Connection> conn_;
  };

  // Opens the first connection at once, so a database that cannot be opened fails here with the
  // connection's error. `options.max_connections` of 0 counts as 1.
  static Result<std::shared_ptr<ConnectionPool>> open(SqliteLocator locator, PoolOptions options);

  // An idle connection, a newly opened one while fewer than the limit are open, or else the first one
  // handed back within the acquire timeout. Blocks; fails with a ConnectionAcquire error on timeout, or
  // with the Connection error of a connection that could not be opened.
  Result<Lease> acquire();

  // Connections open now, idle or leased.
  std::size_t open_count() const;

  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

 private:
  ConnectionPool(SqliteLocator locator, PoolOptions options);
  Result<std::unique_ptr<Connection>> open_connection() const;
  void give_back(std::unique_ptr<Connection> conn);

  const SqliteLocator locator_;
  const PoolOptions options_;
  mutable std::mutex mu_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;  // guarded by mu_
  std::size_t open_count_ = 0;                     // guarded by mu_; counts connections being opened too
};

}  // namespace orlix::db
