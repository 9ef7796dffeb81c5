/*
 * Settings start from the defaults in the struct, and each variable that holds something replaces
 * one field. The lookup function is passed in, so a caller can supply values without touching the
 * process environment.
 */
#include "shell/shell_settings.h"

#include <sstream>

namespace orlix::shell {
namespace {

std::vector<std::string> split_hosts(const char* text) {
  std::vector<std::string> hosts;
  std::istringstream in(text);
  // Extraction skips runs of white space, so a blank text gives an empty list.
  for (std::string host; in >> host;) hosts.push_back(host);
  return hosts;
}

}  // namespace

ShellSettings ShellSettings::from_environment(const std::function<const char*(const char*)>& getenv) {
  ShellSettings s;
  const auto hosts = [&](const char* name, std::vector<std::string>& field) {
    const char* value = getenv(name);
    if (value == nullptr) return;
    auto parsed = split_hosts(value);
    // A given list replaces the defaults as a whole and adds nothing to them: one host in the
    // variable leaves one host in the field.
    if (!parsed.empty()) field = std::move(parsed);
  };
  const auto text = [&](const char* name, std::string& field) {
    const char* value = getenv(name);
    // Nothing is trimmed here, so a single space counts as a value, whereas a host list made of
    // spaces keeps its defaults.
    if (value != nullptr && *value != '\0') field = value;
  };
  hosts("ORLIX_CSP_CHALLENGE_HOSTS", s.challenge_hosts);
  hosts("ORLIX_CSP_SIGN_IN_IMAGE_HOSTS", s.sign_in_image_hosts);
  hosts("ORLIX_CSP_DOWNLOAD_HOSTS", s.download_hosts);
  hosts("ORLIX_CSP_SPEECH_API_HOSTS", s.speech_api_hosts);
  hosts("ORLIX_CSP_BACKEND_HOSTS", s.backend_hosts);
  hosts("ORLIX_CSP_SIGN_IN_API_HOSTS", s.sign_in_api_hosts);
  hosts("ORLIX_CSP_SIGN_IN_FRAME_HOSTS", s.sign_in_frame_hosts);
  text("ORLIX_CSP_ASSET_ORIGIN", s.asset_local_origin);
  text("ORLIX_UPDATER_ENDPOINT", s.updater_endpoint);
  text("ORLIX_UPDATER_PUBKEY", s.updater_public_key);
  return s;
}

}  // namespace orlix::shell
