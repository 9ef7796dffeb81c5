// orlix: the desktop application. Sets up logging, writes the start-up lines and the sign-in key diagnostics,
// then hands the process to the GTK application, with its tray, menus and shortcuts, until it quits.
//   orlix              starts (or, when already running, shows the running instance's window)
//   orlix orlix://...  hands the deep link to the running instance
//   orlix --version    prints the version and exits
#include <cstdio>
#include <cstring>

#include "app/logging.h"
#include "app/publishable_key.h"
#include "shell/desktop_app.h"
#include "shell/desktop_chrome.h"
#include "shell/startup_lines.h"

int main(int argc, char** argv) {
  using namespace orlix;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("orlix %s\n", ORLIX_VERSION);
    return 0;
  }
  app::init_logging();
  shell::write_log_lines(shell::startup_lines());
  shell::write_log_lines(shell::sign_in_key_diagnostics(app::resolve_publishable_key()));
  // The tray, the application menu, the global shortcuts and the overlay's window shell; it must outlive the
  // application's run.
  shell::DesktopChrome chrome(ORLIX_VERSION);
  return shell::run_desktop_app(argc, argv, chrome.hooks());
}
