/*
 * Checks two address rules with tables of URIs: is_app_page recognises the embedded front end's
 * own page, and may_start_navigation decides whether a navigation may begin. The second also needs
 * the source list that frame_sources builds from the host settings, so the rows of its table hold
 * for the hosts filled in above it.
 */
#include "shell/navigation_policy.h"

#include <gtest/gtest.h>

namespace orlix::shell {
namespace {

// Scheme and host are compared without regard to case, and the host must be exactly app: a port, a
// user part or a longer host that merely begins with app turns the answer to false.
TEST(NavigationPolicy, OnlyTheEmbeddedFrontEndIsTheApplicationsPage) {
  const struct {
    const char* uri;
    bool app;
  } cases[] = {
      {"orlix://app/index.html", true},
      {"orlix://app/index.html#/overlay", true},
      {"orlix://app/", true},
      {"orlix://app", true},
      {"ORLIX://APP/index.html", true},
      {"orlix://notes/42", false},
      {"orlix://app.evil.test/index.html", false},
      {"orlix://app@evil.test/index.html", false},
      {"orlix://evil.test@app/index.html", false},
      {"orlix://app:8080/index.html", false},
      {"http://app/index.html", false},
      {"http://127.0.0.1:18765/evil.html", false},
      {"about:blank", false},
      {"", false},
      {"not a uri", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_app_page(c.uri), c.app);
  }
}

TEST(NavigationPolicy, NavigationsStartOnlyForTheAppBlankFramesAndTheFrameSources) {
  ShellSettings settings;
  // The wildcard covers any depth below its host, so both eu.auth and a.b.auth may start.
  // evilauth.example.test ends in the same letters but has no dot before auth, so it is refused.
  settings.sign_in_frame_hosts = {"https://auth.example.test", "https://*.auth.example.test"};
  // A source that names a port admits that port alone: 18765 starts, while 18766 and the address
  // without a port do not.
  settings.challenge_hosts = {"https://challenge.example.test", "http://127.0.0.1:18765"};
  const auto sources = frame_sources(settings);
  EXPECT_EQ(sources.size(), 4u);
  const struct {
    const char* uri;
    bool starts;
  } cases[] = {
      {"orlix://app/index.html", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"https://auth.example.test/sign-in", true},
      {"https://AUTH.example.test/", true},
      {"https://auth.example.test:443/", true},
      {"https://eu.auth.example.test/x", true},
      {"https://a.b.auth.example.test/x", true},
      {"https://challenge.example.test/turnstile", true},
      {"http://127.0.0.1:18765/frame.html", true},
      {"http://auth.example.test/", false},            // another scheme
      {"https://auth.example.test:8443/", false},      // another port
      {"https://challenge.example.test.evil.test/", false},
      {"https://evilauth.example.test/", false},
      {"https://auth.example.test@evil.test/", false},  // the host is evil.test
      {"https://evil.test/?https://auth.example.test", false},
      {"http://127.0.0.1:18766/evil.html", false},
      {"http://127.0.0.1/evil.html", false},
      {"https://example.org/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<script>1</script>", false},
      {"orlix://notes/42", false},
      {"about:config", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(may_start_navigation(c.uri, sources), c.starts);
  }
}

}  // namespace
}  // namespace orlix::shell
