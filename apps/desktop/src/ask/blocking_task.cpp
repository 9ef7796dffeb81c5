/*
 * Rethrows `e` to catch it by type, so `e` must not be null.
 */
#include "ask/blocking_task.h"

namespace orlix::ask {

std::string exception_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace orlix::ask
