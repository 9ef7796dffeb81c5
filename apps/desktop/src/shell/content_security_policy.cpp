/*
 * Builds the policy as one string by appending directives to a PolicyText in call order. Fixed
 * sources are written in place and host lists come from the settings; an empty list adds nothing
 * to its directive. The result depends on the settings alone.
 */
#include "shell/content_security_policy.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace orlix::shell {
namespace {

class PolicyText {
 public:
  // Appends one directive; each element of `sources` is a source or a list of them.
  void add(std::string_view directive, std::initializer_list<std::vector<std::string>> sources) {
    // Written before each directive but the first, so the text does not end in a separator:
    // default-src followed by font-src gives "default-src 'self'; font-src 'self' data:".
    if (!text_.empty()) text_ += "; ";
    text_ += directive;
    for (const auto& group : sources) {
      for (const auto& source : group) {
        text_ += ' ';
        text_ += source;
      }
    }
  }
  // Moves the text out, so it comes after the last add().
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace

std::string content_security_policy(const ShellSettings& s) {
  using list = std::vector<std::string>;
  PolicyText p;
  p.add("default-src", {{"'self'"}});
  p.add("script-src", {{"'self'"}, s.challenge_hosts});
  p.add("style-src", {{"'self'", "'unsafe-inline'"}});
  p.add("img-src", {{"'self'", "data:", "asset:", s.asset_local_origin}, s.sign_in_image_hosts});
  p.add("font-src", {{"'self'", "data:"}});
  p.add("connect-src",
        {{"'self'"}, s.download_hosts, s.speech_api_hosts, s.backend_hosts, s.sign_in_api_hosts});
  p.add("worker-src", {{"'self'", "blob:"}});
  p.add("frame-src", {{"'self'"}, s.sign_in_frame_hosts, s.challenge_hosts});
  p.add("media-src", {{"'self'", "asset:", s.asset_local_origin}});
  // 'none' has to stand alone: browsers ignore it beside another source.
  p.add("object-src", {list{"'none'"}});
  p.add("base-uri", {{"'self'"}});
  p.add("frame-ancestors", {list{"'none'"}});
  return p.take();
}

}  // namespace orlix::shell
