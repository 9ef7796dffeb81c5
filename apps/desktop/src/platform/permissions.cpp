/*
 * Turns a permission state into its JSON word, a view of a string literal that stays valid for the
 * whole process.
 */
#include "platform/permissions.h"

namespace orlix::platform {

std::string_view permission_status_text(PermissionStatus status) {
  switch (status) {
    case PermissionStatus::Granted: return "granted";
    case PermissionStatus::Denied: return "denied";
    case PermissionStatus::NotDetermined: return "notdetermined";
    case PermissionStatus::Unknown: return "unknown";
  }
  // Reached only by a value outside the four enumerators, such as a cast integer.
  return "unknown";
}

}  // namespace orlix::platform
