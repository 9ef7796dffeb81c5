// Deployment settings of the desktop shell: the hosts named in the web view's content security policy and the
// self-updater's feed and public key. Each has a default and can be replaced through the environment
// (ORLIX_CSP_* and ORLIX_UPDATER_*) without a rebuild. Host lists are separated by white space.
//   auto settings = ShellSettings::from_environment(std::getenv);
// Plain data; read once at start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orlix::shell {

struct ShellSettings {
  // script-src and frame-src: the bot-challenge script of the sign-in flow.
  std::vector<std::string> challenge_hosts = {"https://challenges.orlix.app"};
  // img-src: the sign-in service's two image hosts.
  std::vector<std::string> sign_in_image_hosts = {"https://img.auth.orlix.app", "https://images.auth.orlix.app"};
  // connect-src: the download host, the cloud speech-to-text API (both schemes), the backend, and the sign-in
  // service's API, front-end and telemetry hosts.
  std::vector<std::string> download_hosts = {"https://download.orlix.app"};
  std::vector<std::string> speech_api_hosts = {"https://speech.orlix.app", "wss://speech.orlix.app"};
  std::vector<std::string> backend_hosts = {"https://api.orlix.app"};
  std::vector<std::string> sign_in_api_hosts = {"https://api.auth.orlix.app", "https://*.auth.orlix.app",
                                                "https://telemetry.auth.orlix.app"};
  // frame-src: the sign-in service's front-end hosts.
  std::vector<std::string> sign_in_frame_hosts = {"https://auth.orlix.app", "https://*.auth.orlix.app"};
  // img-src and media-src: where local recordings are served to the page.
  std::string asset_local_origin = "http://asset.localhost";

  // The self-updater's feed (a "latest.json" document) and the base64 text of the minisign public key file
  // that every update's signature must verify against.
  std::string updater_endpoint = "https://download.orlix.app/desktop/latest.json";
  std::string updater_public_key =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDQ0NzlDQTNFRkI0QTgzNDUKUldSRmcwcjdQc3A1UkJVbzVvUTR5"
      "ZFVHT0Q4cXJWRVhkSFNEcnRoS0R6ekxGZEVXZWZhbkhQNmgK";

  // The defaults, each replaced by its variable when `getenv` returns a non-empty value for it.
  static ShellSettings from_environment(const std::function<const char*(const char*)>& getenv);
};

}  // namespace orlix::shell
