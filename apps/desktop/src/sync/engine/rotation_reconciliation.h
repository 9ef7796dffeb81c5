// Repairs or completes, at the start of a sync session, a key rotation this device left half done, from the
// rotation record, the staged key, the service's status and (where it decides) the device list. Each outcome
// keeps, completes or clears the record so that the next session starts from a known state:
//   no record                                  nothing to do
//   complete, pending, owned here              register with the rotation's key at its epoch
//   complete, pending, owned elsewhere         clear the record
//   complete, not pending                      adopt the key, send the revocation again (then register as
//                                              above), or clear the record
//   incomplete                                 complete it from the service's epoch, or clear it
// Registrations with a rotation key pass through map_recovery_registration_error. Blocks on the network, the
// keyring and the database: call it from the blocking pool, inside the sync session.
#pragma once

#include "orlix/sync/realm_records.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// Whether the session must fetch the status again before it goes on.
enum class StatusAfterReconciliation { Current, Refetch };

EngineResult<StatusAfterReconciliation> reconcile_rotation(const SyncContext& context,
                                                           const SyncStatusResponse& status);

}  // namespace orlix::sync::engine
