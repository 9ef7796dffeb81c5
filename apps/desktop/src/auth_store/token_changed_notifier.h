// Wakes the waiters for a new access token each time the store's token changes (see ChangeNotifier).
#pragma once

#include "orlix/core/change_notifier.h"

namespace orlix::auth {

using TokenChangedNotifier = ChangeNotifier;

}  // namespace orlix::auth
