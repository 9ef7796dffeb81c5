// Starting helper programs of the desktop with a fixed argument list: the program is looked up on PATH and
// started directly (posix_spawnp), never through a shell, so no text from outside can change what runs.
//   auto info = run_captured({"pactl", "info"});   // waits; standard output captured
//   start_detached({"gnome-control-center", "sound"});
// Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::platform::linux_desktop {

struct ProcessOutput {
  int exit_code = -1;  // -1 when the program was ended by a signal
  std::string out;
};

// Runs `argv` with standard input and error on /dev/null and waits for it; its standard output is returned.
// Fails with the Io error of the operating system when it cannot be started.
Result<ProcessOutput> run_captured(const std::vector<std::string>& argv);

// Starts `argv` with the standard streams inherited and returns without waiting; the child is reaped in the
// background when it ends. Fails with the Io error of the operating system when it cannot be started.
Status start_detached(const std::vector<std::string>& argv);

}  // namespace orlix::platform::linux_desktop
