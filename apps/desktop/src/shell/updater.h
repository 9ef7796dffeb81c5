// The self-updater of the Linux build: it asks the update feed whether a newer version exists and can fetch
// that version's file to verify its signature against the configured public key. It never installs anything
// and never restarts the application; installing stays with the user's package manager.
//   Updater updater({.endpoint = settings.updater_endpoint, .public_key = settings.updater_public_key,
//                    .current_version = "0.2.33"});
//   auto offer = updater.check();   auto verified = updater.fetch_and_verify();
// Both calls block on the network: run them on a blocking thread. Safe from any thread.
#pragma once

#include <string>

#include "orlix/core/result.h"
#include "orlix/json/value.h"
#include "shell/update_manifest.h"

namespace orlix::shell {

struct UpdaterOptions {
  std::string endpoint;    // https address of the feed
  std::string public_key;  // base64 text of the minisign public key file
  std::string current_version;
};

class Updater {
 public:
  explicit Updater(UpdaterOptions options) : options_(std::move(options)) {}

  // The feed's offer. Fails with a network error when the feed cannot be fetched (or is not https), and
  // with a validation error when it cannot be read.
  Result<UpdateOffer> check() const;
  // check(), then, when a newer version is offered, fetches its file and verifies its signature; returns
  // {available, version, verified}. The fetched bytes are dropped.
  Result<json::Value> fetch_and_verify() const;

 private:
  UpdaterOptions options_;
};

}  // namespace orlix::shell
