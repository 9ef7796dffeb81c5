// libcurl is loaded by the first HTTP exchange, not linked: it brings some thirty libraries (TLS, Kerberos,
// LDAP, IDN, compression…) that a start which never talks HTTP would otherwise map and relocate. This module
// defines the libcurl functions it calls itself (curl_library.cpp); each loads the library on its first call and
// forwards to it, so the callers keep using libcurl's own API.
//   if (auto problem = curl_library_problem()) return error::Error::network(*problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::net {

// Loads libcurl when it is not loaded yet; nothing when it is ready, else why it cannot be used: the loader's
// message ("cannot load libcurl.so.4: …") or the entry point the file lacks. The outcome of the first attempt
// stands for the life of the process.
std::optional<std::string> curl_library_problem();

}  // namespace orlix::net
