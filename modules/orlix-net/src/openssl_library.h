// OpenSSL (libssl and the libcrypto it brings) is loaded by the first TLS connection or body digest, not
// linked: its thousands of symbols cost every start a noticeable share of the loader's work, though most starts
// never open a secure WebSocket. This module defines the OpenSSL functions it calls itself
// (openssl_library.cpp); each loads the library on its first call and forwards to it, so the callers, Boost's
// TLS stream included, keep using OpenSSL's own API.
//   if (auto problem = openssl_library_problem()) return error::Error::network("TLS is unavailable: " + *problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::net {

// Loads OpenSSL when it is not loaded yet; nothing when it is ready, else why it cannot be used: the loader's
// message ("cannot load libssl.so.3: …") or the entry point the files lack. The outcome of the first attempt
// stands for the life of the process.
std::optional<std::string> openssl_library_problem();

}  // namespace orlix::net
