// An address as it may appear in logs and error messages: without user name, password, query or fragment,
// which is where credentials travel in URLs ("?key=...", "https://user:secret@host/").
//   url_for_log("https://u:p@host:8443/v1/x?key=abc#top") == "https://host:8443/v1/x"
#pragma once

#include <string>
#include <string_view>

namespace orlix::net {

std::string url_for_log(std::string_view url);

}  // namespace orlix::net
