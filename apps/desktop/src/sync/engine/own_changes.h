// The feed cursors the service gave this device's own changes during one sync run. The pull that follows the
// push would bring those changes straight back, each already held at its revision and skipped; when every
// cursor right after the stored one is this run's own, the pull may start after them instead.
//   engine::OwnChanges own;
//   auto pushed = engine::push_outbox(context, root_key, epoch, &own);
//   const std::int64_t from = own.end_of_run_after(stored_cursor);   // stored_cursor when the next is not own
// A cursor counts only once the reply that named it is recorded (the links hold the revision), so skipping it
// loses nothing even after a crash. Any cursor that is not one of them, another device's change or a gap,
// ends the run: those are pulled as always.
#pragma once

#include <cstdint>
#include <set>

namespace orlix::sync::engine {

class OwnChanges {
 public:
  void add(std::int64_t cursor) { cursors_.insert(cursor); }

  // The highest cursor c such that every cursor in (after, c] is one of this run's own; `after` when the
  // next cursor is not.
  std::int64_t end_of_run_after(std::int64_t after) const;

 private:
  std::set<std::int64_t> cursors_;
};

}  // namespace orlix::sync::engine
