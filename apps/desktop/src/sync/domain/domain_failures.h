// The failures the domain's readers and writers answer most: the database's, and a remote object that does not
// read as its kind.
#pragma once

#include <utility>

#include "orlix/core/error.h"
#include "sync/domain/sync_domain_error.h"

namespace orlix::sync::domain {

inline SyncDomainError database(error::Error e) { return SyncDomainError::database(std::move(e)); }
inline SyncDomainError invalid() { return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject); }

}  // namespace orlix::sync::domain
