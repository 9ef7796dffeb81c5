/*
 * Groups a long run of writes into batch transactions of a fixed number of units, committing each
 * full page and opening the next. After commit() no page is open, so further calls do nothing and
 * return ok.
 */
#include "orlix/db/paged_writes.h"

#include <utility>

namespace orlix::db {

Result<PagedWrites> PagedWrites::begin(Connection& conn, std::size_t units_per_page) {
  auto page = Transaction::begin_batch(conn);
  if (!page) return std::move(page).error();
  // Zero is taken as 1, so each unit commits on its own.
  return PagedWrites(conn, units_per_page == 0 ? 1 : units_per_page, std::move(*page));
}

Status PagedWrites::unit_done() {
  if (!page_ || ++units_ < units_per_page_) return ok();
  if (auto committed = commit(); !committed) return committed;
  auto next = Transaction::begin_batch(*conn_);
  if (!next) return std::move(next).error();
  page_.emplace(std::move(*next));
  return ok();
}

Status PagedWrites::commit() {
  if (!page_) return ok();
  Status committed = page_->commit();
  page_.reset();
  units_ = 0;
  return committed;
}

}  // namespace orlix::db
