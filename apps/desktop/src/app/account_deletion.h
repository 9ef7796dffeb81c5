// Deleting the signed-in user's cloud account. The backend deletes the account; this device then removes the
// account's sync credentials and sync bookkeeping and signs out as a sign-out does. Notes and recordings stay
// in the local database.
//
// No lock of the whole state exists, so none is held across the request: the handles are copied, and the
// generation is checked again before the cleanup. Once the backend has deleted the account the result is the
// backend's, whatever happens here: a sign-in that moved the generation meanwhile no longer fails the
// deletion, and the local sign-out runs only while the deleted account's owner key is still the current one.
#pragma once

#include <cstdint>
#include <stop_token>

#include "app/app_failure.h"
#include "app/app_handle.h"

namespace orlix::app {

struct AccountDeletion {
  bool deleted = false;
  bool local_data_retained = false;
  // False when the keyring or the sync rows could not be cleaned up (logged; the user may retry).
  bool sync_credentials_removed = false;
};

// Fails before the backend has deleted anything: AccountChanged ("account_changed") when the session
// generation is not `expected_generation`; NotSignedIn, or the token renewal's failure, when no token can be
// had; Network or Refused when the request fails; InvalidReply for an unreadable reply.
// Blocks on the network, the keyring and the database: call it from the blocking pool.
AppResult<AccountDeletion> delete_cloud_account(AppHandle& app, std::uint64_t expected_generation,
                                                std::stop_token stop);

}  // namespace orlix::app
