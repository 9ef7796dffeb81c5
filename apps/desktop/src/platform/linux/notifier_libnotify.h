// Desktop notifications through the session's notification server (libnotify over D-Bus). The server is looked
// for at the first start() or show(), not at construction, so a process that never notifies never touches the
// session bus (nor loads libnotify). Without a server (no session bus, no daemon) or without a loadable
// libnotify each show reports why it failed. Shows run on the caller's thread under the service's mutex, never
// through the window's thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/notifier.h"

namespace orlix::platform::linux_desktop {

class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier() = default;
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  // Connects to the notification server unless done already; fails with the reason there is none.
  Status start();
  Status show(const std::string& title, const std::optional<std::string>& body) override;
  bool available() const override;

 private:
  Status start_locked();

  mutable std::mutex mu_;
  bool initialised_ = false;                // notify_init() succeeded; guarded by mu_
  bool server_found_ = false;               // guarded by mu_
};

}  // namespace orlix::platform::linux_desktop
