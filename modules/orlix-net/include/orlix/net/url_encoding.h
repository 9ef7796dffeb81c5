// Percent-encoding of text that goes into a URL, so that outside text (an id from a service's reply) can
// neither add path segments nor start a query or fragment.
//   percent_encode_path_segment("a/b?c")  -> "a%2Fb%3Fc"
// Pure; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::net {

// Every byte but the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~) as "%XX" (upper-case hex); the
// dots of a segment that is "." or ".." as well, so that it cannot climb the path.
std::string percent_encode_path_segment(std::string_view text);

}  // namespace orlix::net
