#include "platform/linux/notifier_libnotify.h"

#include <libnotify/notify.h>

#include "platform/linux/notify_library.h"

namespace orlix::platform::linux_desktop {

LibnotifyNotifier::~LibnotifyNotifier() {
  std::lock_guard lock(mu_);
  if (initialised_) notify_uninit();
}

Status LibnotifyNotifier::start() {
  std::lock_guard lock(mu_);
  return start_locked();
}

Status LibnotifyNotifier::start_locked() {
  if (!initialised_) {
    if (auto problem = notify_library_problem()) {
      return error::Error::external_service("Desktop notifications are unavailable: " + *problem);
    }
    if (!notify_init("Orlix")) return error::Error::external_service("Could not initialise libnotify");
    initialised_ = true;
  }
  if (server_found_) return ok();
  // notify_init() only records the name; asking for the server's identity is what reaches the daemon.
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol_version = nullptr;
  if (!notify_get_server_info(&name, &vendor, &version, &protocol_version)) {
    return error::Error::external_service("No desktop notification server on the session bus");
  }
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocol_version);
  server_found_ = true;
  return ok();
}

Status LibnotifyNotifier::show(const std::string& title, const std::optional<std::string>& body) {
  std::lock_guard lock(mu_);
  if (auto started = start_locked(); !started) return started;
  NotifyNotification* notification =
      notify_notification_new(title.c_str(), body ? body->c_str() : nullptr, nullptr);
  GError* error = nullptr;
  const bool shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return ok();
  std::string text = error ? error->message : "notification not shown";
  if (error) g_error_free(error);
  return error::Error::external_service(text);
}

bool LibnotifyNotifier::available() const {
  std::lock_guard lock(mu_);
  return server_found_;
}

}  // namespace orlix::platform::linux_desktop
