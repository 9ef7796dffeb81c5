/*
 * Builds the two errors that carry a cause and turns a kind into its log text; only a database
 * failure adds its cause to that text.
 */
#include "sync/domain/sync_domain_error.h"

#include <utility>

namespace orlix::sync::domain {

SyncDomainError SyncDomainError::database(error::Error e) {
  SyncDomainError out(Kind::Database);
  out.cause_ = std::move(e);
  return out;
}

SyncDomainError SyncDomainError::json(error::Error reader_error) {
  SyncDomainError out(Kind::Json);
  out.cause_ = std::move(reader_error);
  return out;
}

std::string SyncDomainError::to_string() const {
  switch (kind_) {
    case Kind::Database: return "sync database error: " + cause_->to_string();
    case Kind::Json: return "invalid sync document JSON";
    case Kind::UnsupportedKind: return "unsupported sync object kind";
    case Kind::InvalidRemoteObject: return "invalid sync object";
    case Kind::RejectedEnvelope: return "rejected sync envelope";
    case Kind::LocalStateChanged: return "local sync state changed";
    case Kind::FitnessRecalculation: return "fitness recalculation failed";
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a newly added kind; this line only serves a value outside the list.
  return "sync error";
}

}  // namespace orlix::sync::domain
