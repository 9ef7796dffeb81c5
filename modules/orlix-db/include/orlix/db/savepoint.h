// A write that can be undone on its own inside a larger one: within an open transaction a SAVEPOINT, which
// keeps or undoes just what was written since; outside one a Transaction of its own (BEGIN IMMEDIATE).
//   auto part = Savepoint::begin(conn); if (!part) return part.error();
//   ... statements on conn ...; if (auto s = part->release(); !s) return s.error();
// Returning early destroys the Savepoint and undoes everything since begin(), and only that: the enclosing
// transaction stays open. Savepoints nest; each must end before the one it is inside.
#pragma once

#include <cstddef>
#include <optional>

#include "orlix/core/result.h"
#include "orlix/db/transaction.h"

namespace orlix::db {

class Connection;

class Savepoint {
 public:
  static Result<Savepoint> begin(Connection& conn);

  Savepoint(Savepoint&& other) noexcept;
  Savepoint& operator=(Savepoint&&) = delete;
  ~Savepoint();  // rolls back when still open

  // Keeps the writes: part of the enclosing transaction, or committed when there is none. Actions given to
  // Connection::after_commit meanwhile wait for the enclosing commit.
  Status release();
  // Undoes the writes since begin() and drops the after-commit actions given meanwhile.
  Status rollback();

 private:
  Savepoint(Connection& conn, std::size_t actions_before) : conn_(&conn), actions_before_(actions_before) {}
  explicit Savepoint(Transaction own) : own_(std::move(own)) {}

  std::optional<Transaction> own_;  // outside a transaction: the one this savepoint is
  Connection* conn_ = nullptr;      // inside one: null once released, rolled back or moved from
  std::size_t actions_before_ = 0;
};

}  // namespace orlix::db
