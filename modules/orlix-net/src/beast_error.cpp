/*
 * Maps Boost's two timeout codes, Beast's own and the socket layer's, to a timeout error, with
 * `what` in front of the code's message.
 */
#include "beast_error.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

#include <string>

namespace orlix::net {

error::Error beast_error(const boost::system::error_code& code, std::string_view what) {
  const std::string text = std::string(what) + ": " + code.message();
  if (code == boost::beast::error::timeout || code == boost::asio::error::timed_out) return error::Error::timeout(text);
  return error::Error::network(text);
}

}  // namespace orlix::net
