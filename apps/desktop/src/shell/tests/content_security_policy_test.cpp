/*
 * Checks how ShellSettings turns into the Content-Security-Policy string and how environment
 * variables replace its defaults. The policy is compared as one string, so directive order, host
 * order and separators all count.
 */
#include "shell/content_security_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orlix::shell {
namespace {

// One setting can feed several directives: the challenge host appears in script-src and frame-src,
// and the local asset origin in img-src and media-src.
TEST(ContentSecurityPolicy, DirectivesInOrderWithTheConfiguredHosts) {
  ShellSettings s;
  s.challenge_hosts = {"https://challenge.test"};
  s.sign_in_image_hosts = {"https://img1.test", "https://img2.test"};
  s.download_hosts = {"https://dl.test"};
  s.speech_api_hosts = {"https://stt.test", "wss://stt.test"};
  s.backend_hosts = {"https://api.test"};
  s.sign_in_api_hosts = {"https://auth.test", "https://*.auth.test"};
  s.sign_in_frame_hosts = {"https://accounts.test"};
  s.asset_local_origin = "http://asset.localhost";
  EXPECT_EQ(content_security_policy(s),
            "default-src 'self'; "
            "script-src 'self' https://challenge.test; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: asset: http://asset.localhost https://img1.test https://img2.test; "
            "font-src 'self' data:; "
            "connect-src 'self' https://dl.test https://stt.test wss://stt.test https://api.test https://auth.test "
            "https://*.auth.test; "
            "worker-src 'self' blob:; "
            "frame-src 'self' https://accounts.test https://challenge.test; "
            "media-src 'self' asset: http://asset.localhost; "
            "object-src 'none'; "
            "base-uri 'self'; "
            "frame-ancestors 'none'");
}

TEST(ShellSettings, EnvironmentReplacesDefaults) {
  const std::map<std::string, std::string> env = {
      {"ORLIX_CSP_BACKEND_HOSTS", "  https://a.test\thttps://b.test "},
      {"ORLIX_CSP_DOWNLOAD_HOSTS", "   "},  // blank: the default stays
      {"ORLIX_UPDATER_ENDPOINT", "https://updates.test/latest.json"},
      {"ORLIX_UPDATER_PUBKEY", ""},        // empty: the default stays
  };
  // The lookup behaves like getenv, with nullptr for an unset name. The returned pointers refer to
  // strings in env, which outlives the call.
  const auto settings = ShellSettings::from_environment([&](const char* name) -> const char* {
    auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  });
  const ShellSettings defaults;
  // Leading and trailing blanks are dropped and the tab separates, which leaves two hosts and no
  // empty entries.
  EXPECT_EQ(settings.backend_hosts, (std::vector<std::string>{"https://a.test", "https://b.test"}));
  EXPECT_EQ(settings.download_hosts, defaults.download_hosts);
  EXPECT_EQ(settings.updater_endpoint, "https://updates.test/latest.json");
  EXPECT_EQ(settings.updater_public_key, defaults.updater_public_key);
  EXPECT_EQ(settings.challenge_hosts, defaults.challenge_hosts);
  // The default key must not be empty, or the check that an empty variable keeps it would prove
  // nothing.
  EXPECT_EQ(defaults.updater_public_key.size(), 152u);
}

}  // namespace
}  // namespace orlix::shell
