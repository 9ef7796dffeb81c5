// Writes on a connection of the pool, for the pipelines that store several results of one note in a row.
//   auto marked = on_pooled_connection(pool, [&](db::Connection& c) { return notes.update_processing_status(c, ...); });
//   write_logging_failure(pool, {"title", "captured note", note_id}, [&](db::Connection& c) { return set_title(c); });
//   write_ignoring_failure(pool, [&](db::Connection& c) { return agent_tasks.mark_running(c, task_id); });
// Each call blocks on the pool and the write; run them off the task pool.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "orlix/core/result.h"
#include "orlix/db/connection_pool.h"

namespace orlix::app {

// Runs `write` on a connection of `pool` and returns its result (a Result of any type); a connection that
// cannot be had within the pool's timeout is the write's error.
template <class Write>
auto on_pooled_connection(db::ConnectionPool& pool, Write&& write) -> decltype(write(std::declval<db::Connection&>())) {
  auto lease = pool.acquire();
  if (!lease) return lease.error();
  return std::forward<Write>(write)(**lease);
}

// What a best-effort write stores, for its failure's log line.
struct BestEffortWrite {
  std::string_view what;  // "title", "metadata", ...
  std::string_view note;  // "captured note", "appended note", ...
  std::int64_t note_id = 0;
};

// A best-effort write: its failure, the connection's included, is logged as "Failed to store {what} of {note}
// note_id={id} error={text}" and otherwise ignored.
template <class Write>
void write_logging_failure(db::ConnectionPool& pool, const BestEffortWrite& write_of, Write&& write) {
  auto written = on_pooled_connection(pool, std::forward<Write>(write));
  if (!written) {
    log::warn(kAppTarget, "Failed to store {} of {} note_id={} error={}", write_of.what, write_of.note,
              write_of.note_id, written.error().to_string());
  }
}

// A best-effort write whose failure changes nothing the pipeline does next and is not reported.
template <class Write>
void write_ignoring_failure(db::ConnectionPool& pool, Write&& write) {
  (void)on_pooled_connection(pool, std::forward<Write>(write));
}

}  // namespace orlix::app
