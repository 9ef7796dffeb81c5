/*
 * Lends out database connections, reusing idle ones first and opening new ones on demand up to a
 * limit. acquire() waits for an idle connection or a free slot, and destroying the lease returns
 * the connection and wakes one waiter. The mutex guards the idle list and the count of open
 * connections, which includes those on loan.
 */
#include "orlix/db/connection_pool.h"

#include <algorithm>

#include <fmt/format.h>

namespace orlix::db {

using error::DbError;
using error::Error;

ConnectionPool::Lease::~Lease() {
  // A lease without a connection has nothing to return.
  if (conn_ != nullptr) pool_->give_back(std::move(conn_));
}

ConnectionPool::ConnectionPool(SqliteLocator locator, PoolOptions options)
    : locator_(std::move(locator)), options_(options) {}

Result<std::shared_ptr<ConnectionPool>> ConnectionPool::open(SqliteLocator locator, PoolOptions options) {
  // An in-memory database gets exactly one connection, since a plain one is private to the
  // connection that opened it. Otherwise a limit of 0 is raised to 1.
  options.max_connections = locator.in_memory() ? 1 : std::max<std::size_t>(options.max_connections, 1);
  // The pool must be owned by a shared_ptr from the start, because acquire() calls
  // shared_from_this().
  std::shared_ptr<ConnectionPool> pool(new ConnectionPool(std::move(locator), options));
  // Opening one connection now makes a bad locator fail here rather than at the first acquire().
  auto first = pool->open_connection();
  if (!first) return first.error();
  pool->idle_.push_back(std::move(*first));
  pool->open_count_ = 1;
  return pool;
}

Result<std::unique_ptr<Connection>> ConnectionPool::open_connection() const {
  auto conn = Connection::open(locator_.open_text());
  if (!conn) return conn.error();
  return std::make_unique<Connection>(std::move(*conn));
}

Result<ConnectionPool::Lease> ConnectionPool::acquire() {
  std::unique_lock lock(mu_);
  auto available = [this] { return !idle_.empty() || open_count_ < options_.max_connections; };
  if (!returned_.wait_for(lock, options_.acquire_timeout, available)) {
    return Error::database(DbError::connection_acquire(fmt::format(
        "all {} connections stayed in use for {} ms", options_.max_connections, options_.acquire_timeout.count())));
  }
  if (!idle_.empty()) {
    // The most recently returned connection is taken first.
    std::unique_ptr<Connection> conn = std::move(idle_.back());
    idle_.pop_back();
    return Lease(shared_from_this(), std::move(conn));
  }
  // Opening touches the disk, so it happens outside the lock; the slot is reserved meanwhile.
  ++open_count_;
  lock.unlock();
  auto conn = open_connection();
  if (!conn) {
    lock.lock();
    // Gives the reserved slot back and wakes a waiter, which may now try to open a connection
    // itself. Without this each failed open would shrink the pool for good.
    --open_count_;
    returned_.notify_one();
    return conn.error();
  }
  return Lease(shared_from_this(), std::move(*conn));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> conn) {
  {
    std::lock_guard lock(mu_);
    idle_.push_back(std::move(conn));
  }
  returned_.notify_one();
}

std::size_t ConnectionPool::open_count() const {
  std::lock_guard lock(mu_);
  return open_count_;
}

}  // namespace orlix::db
