// The libnotify functions the notifier calls, defined here: each loads libnotify on its first call (once per
// process) and forwards to the library's own definition. When the library cannot be loaded they answer as
// libnotify does without a server (false, or no notification); the notifier asks notify_library_problem()
// first, so its callers see the loader's reason instead.
#include "platform/linux/notify_library.h"

#include <libnotify/notify.h>

#include "orlix/core/forwarded_library.h"

namespace orlix::platform::linux_desktop {
namespace {

constexpr const char* kNotifyLibraryFile = "libnotify.so.4";

// Every entry point used, as (member, libnotify name).
#define ORLIX_NOTIFY_ENTRY_POINTS(X)           \
  X(init, notify_init)                         \
  X(uninit, notify_uninit)                     \
  X(get_server_info, notify_get_server_info)   \
  X(notification_new, notify_notification_new) \
  X(notification_show, notify_notification_show)

ORLIX_LOADED_LIBRARY(NotifyEntryPoints, loaded_notify, kNotifyLibraryFile, ORLIX_NOTIFY_ENTRY_POINTS)

}  // namespace

std::optional<std::string> notify_library_problem() { return loaded_notify().problem; }

}  // namespace orlix::platform::linux_desktop

using orlix::forward;
using orlix::forward_or;
using orlix::platform::linux_desktop::loaded_notify;
using orlix::platform::linux_desktop::NotifyEntryPoints;

ORLIX_BEGIN_FORWARDING_FUNCTIONS

gboolean notify_init(const char* app_name) {
  return forward_or<&NotifyEntryPoints::init>(loaded_notify(), gboolean{FALSE}, app_name);
}
void notify_uninit() { forward<&NotifyEntryPoints::uninit>(loaded_notify()); }
gboolean notify_get_server_info(char** ret_name, char** ret_vendor, char** ret_version, char** ret_spec_version) {
  return forward_or<&NotifyEntryPoints::get_server_info>(loaded_notify(), gboolean{FALSE}, ret_name, ret_vendor,
                                                         ret_version, ret_spec_version);
}
NotifyNotification* notify_notification_new(const char* summary, const char* body, const char* icon) {
  return forward_or<&NotifyEntryPoints::notification_new>(loaded_notify(), static_cast<NotifyNotification*>(nullptr),
                                                          summary, body, icon);
}
gboolean notify_notification_show(NotifyNotification* notification, GError** error) {
  return forward_or<&NotifyEntryPoints::notification_show>(loaded_notify(), gboolean{FALSE}, notification, error);
}

ORLIX_END_FORWARDING_FUNCTIONS
