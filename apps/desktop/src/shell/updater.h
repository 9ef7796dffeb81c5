// The self-updater of the Linux build: it asks the update feed whether a newer version exists and can fetch
// that version's file to verify its signature against the configured public key. It never installs anything
// and never restarts the application; installing stays with the user's package manager.
//   Updater updater({.endpoint = settings.updater_endpoint, .public_key = settings.updater_public_key,
//                    .current_version = "0.2.33"}, http);
//   auto offer = updater.check();   auto verified = updater.fetch_and_verify();
// Both calls block on the network: run them on a blocking thread. Safe from any thread as long as the HTTP
// client is.
#pragma once

#include <stop_token>

#include <string>

#include "orlix/core/result.h"
#include "orlix/json/value.h"
#include "orlix/net/http_client.h"
#include "shell/update_manifest.h"

namespace orlix::shell {

struct UpdaterOptions {
  std::string endpoint;    // https address of the feed
  std::string public_key;  // base64 text of the minisign public key file
  std::string current_version;
  // Plain http is refused for the feed and the file unless this is set; only tests against a loopback feed
  // set it.
  bool allow_plain_http = false;
};

class Updater {
 public:
  // `http` must outlive the updater.
  Updater(UpdaterOptions options, net::HttpClient& http) : options_(std::move(options)), http_(http) {}

  // The feed's offer. Fails with a network error when the feed cannot be fetched, answers with another
  // status than 200 or is not https, with a timeout error when the server sends nothing for a minute, and
  // with a validation error when it cannot be read.
  // Every fetch ends early with a cancelled error when `stop` fires (the application quitting).
  Result<UpdateOffer> check(std::stop_token stop = {}) const;
  // check(), then, when a newer version is offered, fetches its file and verifies its signature; returns
  // {available, version, verified}. The fetched bytes are dropped.
  Result<json::Value> fetch_and_verify(std::stop_token stop = {}) const;

 private:
  Result<std::string> fetch(const std::string& url, std::stop_token stop) const;

  UpdaterOptions options_;
  net::HttpClient& http_;
};

}  // namespace orlix::shell
