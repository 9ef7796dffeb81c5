// Many small units of work written as a few large transactions: a batch (Transaction::begin_batch) is open
// from begin() on, and unit_done() commits it and opens the next once it holds `units_per_page` units, so a
// crash leaves each page wholly written or not at all. Each unit must be safe to run again after a crash
// undid it; the units' own transactions become savepoints of the page.
//   auto pages = PagedWrites::begin(conn, 100);  if (!pages) return pages.error();
//   for (...) { write one unit; if (auto s = pages->unit_done(); !s) return s; }
//   return pages->commit();
// Destroying it with a page open rolls that page back. Used by one thread, on one connection.
#pragma once

#include <cstddef>
#include <optional>

#include "orlix/core/result.h"
#include "orlix/db/transaction.h"

namespace orlix::db {

class Connection;

class PagedWrites {
 public:
  // Opens the first page; fails as Transaction::begin_batch does.
  static Result<PagedWrites> begin(Connection& conn, std::size_t units_per_page);

  // Counts one unit written; a full page is committed and the next one opened.
  Status unit_done();
  // Commits the open page (an empty one too); nothing is open afterwards, and a later call does nothing.
  Status commit();

 private:
  PagedWrites(Connection& conn, std::size_t units_per_page, Transaction page)
      : conn_(&conn), units_per_page_(units_per_page), page_(std::move(page)) {}

  Connection* conn_;
  std::size_t units_per_page_;
  std::size_t units_ = 0;
  std::optional<Transaction> page_;
};

}  // namespace orlix::db
