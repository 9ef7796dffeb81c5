/*
 * Shows desktop notifications through libnotify. start() initialises the library and then asks the
 * server for its identity, and the two results are kept apart: show() needs only the first, while
 * available_ records the second.
 */
#include "shell/desktop_notifier.h"

#include <libnotify/notify.h>

namespace orlix::shell {

DesktopNotifier::~DesktopNotifier() {
  if (initialised_) notify_uninit();
}

Status DesktopNotifier::start() {
  if (!notify_init("Orlix")) return error::Error::external_service("Could not initialise libnotify");
  // Set before the server is asked, so the destructor still undoes notify_init() when no server
  // answers, and show() may still try later.
  initialised_ = true;
  // notify_init() only records the name; asking for the server's identity is what reaches the daemon.
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol_version = nullptr;
  if (!notify_get_server_info(&name, &vendor, &version, &protocol_version)) {
    return error::Error::external_service("No desktop notification server on the session bus");
  }
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocol_version);
  available_ = true;
  return ok();
}

Status DesktopNotifier::show(const std::string& title, const std::string& body) {
  if (!initialised_) return error::Error::external_service("Desktop notifications are not available");
  // An empty body is passed as null, meaning a notification with a title only.
  NotifyNotification* notification = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                                                              nullptr);
  GError* error = nullptr;
  const bool shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return ok();
  // Copied before the GError is freed; the fixed text covers a failure that set no error.
  std::string text = error ? error->message : "notification not shown";
  if (error) g_error_free(error);
  return error::Error::external_service(text);
}

}  // namespace orlix::shell
