#include "platform/linux/system_audio_pulse.h"

#include <sstream>

#include "platform/linux/process.h"

namespace orlix::platform::linux_desktop {

bool PulseSystemAudio::is_available() {
  auto sources = run_captured({"pactl", "list", "short", "sources"});
  if (!sources || sources->exit_code != 0) return false;
  // Lines read "index<TAB>name<TAB>driver<TAB>format<TAB>state".
  std::istringstream lines(sources->out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto start = line.find('\t');
    if (start == std::string::npos) continue;
    const auto end = line.find('\t', start + 1);
    const std::string name = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".monitor") == 0) return true;
  }
  return false;
}

bool PulseSystemAudio::access_granted() { return true; }

Result<std::vector<std::string>> PulseSystemAudio::list_sources() {
  return std::vector<std::string>{"System Audio", "All Applications"};
}

bool PulseSystemAudio::request_access() { return true; }

}  // namespace orlix::platform::linux_desktop
