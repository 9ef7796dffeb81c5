// The OpenSSL functions this module (and Boost's TLS stream in it) calls, defined here: each loads libssl, and
// with it libcrypto, on its first call (once per process) and forwards to the library's own definition. When
// the library cannot be loaded they fail as OpenSSL fails without memory (null objects, zero or negative
// results); a secure connection asks openssl_library_problem() first, so its caller sees the loader's reason.
#include "openssl_library.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "orlix/core/forwarded_library.h"

namespace orlix::net {
namespace {

// libssl's own entry points and those of the libcrypto it depends on are all found through it.
constexpr const char* kOpensslLibraryFile = "libssl.so.3";

// Every entry point used, as (member, OpenSSL name).
#define ORLIX_OPENSSL_ENTRY_POINTS(X)                                               \
  X(bio_ctrl, BIO_ctrl)                                                             \
  X(bio_ctrl_pending, BIO_ctrl_pending)                                             \
  X(bio_free, BIO_free)                                                             \
  X(bio_new_bio_pair, BIO_new_bio_pair)                                             \
  X(bio_read, BIO_read)                                                             \
  X(bio_write, BIO_write)                                                           \
  X(crypto_free, CRYPTO_free)                                                       \
  X(err_clear_error, ERR_clear_error)                                               \
  X(err_get_error, ERR_get_error)                                                   \
  X(err_reason_error_string, ERR_reason_error_string)                               \
  X(evp_digest_final_ex, EVP_DigestFinal_ex)                                        \
  X(evp_digest_init_ex, EVP_DigestInit_ex)                                          \
  X(evp_digest_update, EVP_DigestUpdate)                                            \
  X(evp_md_ctx_free, EVP_MD_CTX_free)                                               \
  X(evp_md_ctx_new, EVP_MD_CTX_new)                                                 \
  X(evp_sha256, EVP_sha256)                                                         \
  X(ssl_ctx_ctrl, SSL_CTX_ctrl)                                                     \
  X(ssl_ctx_free, SSL_CTX_free)                                                     \
  X(ssl_ctx_get_default_passwd_cb_userdata, SSL_CTX_get_default_passwd_cb_userdata) \
  X(ssl_ctx_get_ex_data, SSL_CTX_get_ex_data)                                       \
  X(ssl_ctx_get_verify_callback, SSL_CTX_get_verify_callback)                       \
  X(ssl_ctx_new, SSL_CTX_new)                                                       \
  X(ssl_ctx_set_default_passwd_cb_userdata, SSL_CTX_set_default_passwd_cb_userdata) \
  X(ssl_ctx_set_default_verify_paths, SSL_CTX_set_default_verify_paths)             \
  X(ssl_ctx_set_ex_data, SSL_CTX_set_ex_data)                                       \
  X(ssl_ctx_set_options, SSL_CTX_set_options)                                       \
  X(ssl_ctx_set_verify, SSL_CTX_set_verify)                                         \
  X(ssl_accept, SSL_accept)                                                         \
  X(ssl_connect, SSL_connect)                                                       \
  X(ssl_ctrl, SSL_ctrl)                                                             \
  X(ssl_free, SSL_free)                                                             \
  X(ssl_get_error, SSL_get_error)                                                   \
  X(ssl_get_ex_data, SSL_get_ex_data)                                               \
  X(ssl_get_ex_data_x509_store_ctx_idx, SSL_get_ex_data_X509_STORE_CTX_idx)         \
  X(ssl_get_shutdown, SSL_get_shutdown)                                             \
  X(ssl_get_verify_callback, SSL_get_verify_callback)                               \
  X(ssl_get_verify_mode, SSL_get_verify_mode)                                       \
  X(ssl_new, SSL_new)                                                               \
  X(ssl_read, SSL_read)                                                             \
  X(ssl_set_bio, SSL_set_bio)                                                       \
  X(ssl_set_ex_data, SSL_set_ex_data)                                               \
  X(ssl_set_verify, SSL_set_verify)                                                 \
  X(ssl_shutdown, SSL_shutdown)                                                     \
  X(ssl_write, SSL_write)                                                           \
  X(tls_client_method, TLS_client_method)                                           \
  X(tls_method, TLS_method)                                                         \
  X(tls_server_method, TLS_server_method)                                           \
  X(x509_store_ctx_get_current_cert, X509_STORE_CTX_get_current_cert)               \
  X(x509_store_ctx_get_error_depth, X509_STORE_CTX_get_error_depth)                 \
  X(x509_store_ctx_get_ex_data, X509_STORE_CTX_get_ex_data)                         \
  X(x509_check_host, X509_check_host)                                               \
  X(x509_check_ip_asc, X509_check_ip_asc)

// Builds the OpensslEntryPoints type from the list above, and loaded_openssl(), which the
// definitions below share. A new OpenSSL function needs both an entry in the list and a forwarding
// definition.
ORLIX_LOADED_LIBRARY(OpensslEntryPoints, loaded_openssl, kOpensslLibraryFile, ORLIX_OPENSSL_ENTRY_POINTS)

constexpr const char* kUnavailableText = "OpenSSL is not available";

}  // namespace

// Asks the same loaded_openssl() as the forwarders, so this answer and their behaviour agree.
std::optional<std::string> openssl_library_problem() { return loaded_openssl().problem; }

}  // namespace orlix::net

using orlix::forward;
using orlix::forward_or;
using orlix::net::kUnavailableText;
using orlix::net::loaded_openssl;
using orlix::net::OpensslEntryPoints;

// These definitions stand outside the namespace because they must carry OpenSSL's own global names
// and match the signatures in its headers. In forward_or the argument after the library is the
// result used when it is unavailable, written in the function's return type; plain forward serves
// the void functions, which have no way to report a failure.
ORLIX_BEGIN_FORWARDING_FUNCTIONS

long BIO_ctrl(BIO* bp, int cmd, long larg, void* parg) {
  return forward_or<&OpensslEntryPoints::bio_ctrl>(loaded_openssl(), 0L, bp, cmd, larg, parg);
}
// Zero pending bytes lets a loop that drains the BIO end at once.
size_t BIO_ctrl_pending(BIO* b) {
  return forward_or<&OpensslEntryPoints::bio_ctrl_pending>(loaded_openssl(), size_t{0}, b);
}
int BIO_free(BIO* a) { return forward_or<&OpensslEntryPoints::bio_free>(loaded_openssl(), 0, a); }
// 0 is failure, so a caller must check the result before using either BIO pointer.
int BIO_new_bio_pair(BIO** bio1, size_t writebuf1, BIO** bio2, size_t writebuf2) {
  return forward_or<&OpensslEntryPoints::bio_new_bio_pair>(loaded_openssl(), 0, bio1, writebuf1, bio2, writebuf2);
}
// A negative count keeps the caller from taking the untouched buffer for data.
int BIO_read(BIO* b, void* data, int dlen) {
  return forward_or<&OpensslEntryPoints::bio_read>(loaded_openssl(), -1, b, data, dlen);
}
// As with BIO_read, -1 says that no bytes were moved.
int BIO_write(BIO* b, const void* data, int dlen) {
  return forward_or<&OpensslEntryPoints::bio_write>(loaded_openssl(), -1, b, data, dlen);
}
// OPENSSL_free is a macro that passes its file and line here, which is why the list names
// CRYPTO_free.
void CRYPTO_free(void* ptr, const char* file, int line) {
  forward<&OpensslEntryPoints::crypto_free>(loaded_openssl(), ptr, file, line);
}
// Boost's TLS engine empties the error queue before an operation, so that SSL_get_error judges
// that operation alone.
void ERR_clear_error() { forward<&OpensslEntryPoints::err_clear_error>(loaded_openssl()); }
// 0 is OpenSSL's sign for an empty queue, so code that reads errors until none are left stops.
unsigned long ERR_get_error() { return forward_or<&OpensslEntryPoints::err_get_error>(loaded_openssl(), 0UL); }
// The fallback is constant text rather than null, so it can be printed; like OpenSSL's own
// strings, it must not be freed by the caller.
const char* ERR_reason_error_string(unsigned long e) {
  return forward_or<&OpensslEntryPoints::err_reason_error_string>(loaded_openssl(), kUnavailableText, e);
}
// 0 means that `md` holds no digest. On success a SHA-256 digest fills 32 bytes there, so the
// buffer must have that room.
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s) {
  return forward_or<&OpensslEntryPoints::evp_digest_final_ex>(loaded_openssl(), 0, ctx, md, s);
}
// A digest runs init, any number of updates, then final. Each step reports success as 1, so the 0
// used here stops a caller that checks.
int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  return forward_or<&OpensslEntryPoints::evp_digest_init_ex>(loaded_openssl(), 0, ctx, type, impl);
}
int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* d, size_t cnt) {
  return forward_or<&OpensslEntryPoints::evp_digest_update>(loaded_openssl(), 0, ctx, d, cnt);
}
// OpenSSL accepts null here, so a context that EVP_MD_CTX_new failed to create can be passed on
// without a check.
void EVP_MD_CTX_free(EVP_MD_CTX* ctx) { forward<&OpensslEntryPoints::evp_md_ctx_free>(loaded_openssl(), ctx); }
// Null is also what a failed allocation gives, so one check covers both cases.
EVP_MD_CTX* EVP_MD_CTX_new() {
  return forward_or<&OpensslEntryPoints::evp_md_ctx_new>(loaded_openssl(), static_cast<EVP_MD_CTX*>(nullptr));
}
// The result belongs to the library and is never freed by the caller.
const EVP_MD* EVP_sha256() {
  return forward_or<&OpensslEntryPoints::evp_sha256>(loaded_openssl(), static_cast<const EVP_MD*>(nullptr));
}
// Several SSL_CTX "functions", such as SSL_CTX_set_mode, are macros over this call, so they need
// no list entry of their own.
long SSL_CTX_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_ctrl>(loaded_openssl(), 0L, ctx, cmd, larg, parg);
}
void SSL_CTX_free(SSL_CTX* ctx) { forward<&OpensslEntryPoints::ssl_ctx_free>(loaded_openssl(), ctx); }
// Null reads as "no password callback stored", so Boost's context cleanup finds nothing to delete.
void* SSL_CTX_get_default_passwd_cb_userdata(SSL_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_get_default_passwd_cb_userdata>(
      loaded_openssl(), static_cast<void*>(nullptr), ctx);
}
// Also serves the SSL_CTX_get_app_data macro, which reads index 0.
void* SSL_CTX_get_ex_data(const SSL_CTX* ssl, int idx) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_get_ex_data>(loaded_openssl(), static_cast<void*>(nullptr), ssl, idx);
}
// Null is the normal answer when no callback was set.
SSL_verify_cb SSL_CTX_get_verify_callback(const SSL_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_get_verify_callback>(loaded_openssl(), SSL_verify_cb{nullptr}, ctx);
}
// Without a context no SSL object can be made, so a null here ends a connection attempt early.
SSL_CTX* SSL_CTX_new(const SSL_METHOD* meth) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_new>(loaded_openssl(), static_cast<SSL_CTX*>(nullptr), meth);
}
void SSL_CTX_set_default_passwd_cb_userdata(SSL_CTX* ctx, void* u) {
  forward<&OpensslEntryPoints::ssl_ctx_set_default_passwd_cb_userdata>(loaded_openssl(), ctx, u);
}
// 0 says that the system's default certificate locations were not set up.
int SSL_CTX_set_default_verify_paths(SSL_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_set_default_verify_paths>(loaded_openssl(), 0, ctx);
}
// 0 means the pointer was not stored, so whoever allocated it still has to release it.
int SSL_CTX_set_ex_data(SSL_CTX* ssl, int idx, void* data) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_set_ex_data>(loaded_openssl(), 0, ssl, idx, data);
}
// Returns the option mask after the change; the fallback 0 shows that none of the requested bits
// took effect. The 64-bit mask is the signature of the library generation named in
// kOpensslLibraryFile.
uint64_t SSL_CTX_set_options(SSL_CTX* ctx, uint64_t op) {
  return forward_or<&OpensslEntryPoints::ssl_ctx_set_options>(loaded_openssl(), uint64_t{0}, ctx, op);
}
// A null callback leaves OpenSSL's own verification result in force.
void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback) {
  forward<&OpensslEntryPoints::ssl_ctx_set_verify>(loaded_openssl(), ctx, mode, callback);
}
// 1 is a finished handshake; a result below it is explained by SSL_get_error, so -1 leads on to
// the fallback there.
int SSL_accept(SSL* ssl) { return forward_or<&OpensslEntryPoints::ssl_accept>(loaded_openssl(), -1, ssl); }
// The client side of the same rule: -1 can never be taken for an established connection.
int SSL_connect(SSL* ssl) { return forward_or<&OpensslEntryPoints::ssl_connect>(loaded_openssl(), -1, ssl); }
// Carries the SSL_set_tlsext_host_name macro, which sends the server name in the handshake; 0 is
// its failure result.
long SSL_ctrl(SSL* ssl, int cmd, long larg, void* parg) {
  return forward_or<&OpensslEntryPoints::ssl_ctrl>(loaded_openssl(), 0L, ssl, cmd, larg, parg);
}
void SSL_free(SSL* ssl) { forward<&OpensslEntryPoints::ssl_free>(loaded_openssl(), ssl); }
// SSL_ERROR_SSL is a fatal error. SSL_ERROR_NONE would look like success, and a "want read" or
// "want write" result would make the caller wait and try again without end.
int SSL_get_error(const SSL* s, int ret_code) {
  return forward_or<&OpensslEntryPoints::ssl_get_error>(loaded_openssl(), SSL_ERROR_SSL, s, ret_code);
}
// Also behind the SSL_get_app_data macro; null reads as "nothing stored".
void* SSL_get_ex_data(const SSL* ssl, int idx) {
  return forward_or<&OpensslEntryPoints::ssl_get_ex_data>(loaded_openssl(), static_cast<void*>(nullptr), ssl, idx);
}
// The fallback is -1 because 0 is a valid index.
int SSL_get_ex_data_X509_STORE_CTX_idx() {
  return forward_or<&OpensslEntryPoints::ssl_get_ex_data_x509_store_ctx_idx>(loaded_openssl(), -1);
}
// 0 means that no close notice was sent or received, so a caller does not mistake the state for an
// orderly end of the stream.
int SSL_get_shutdown(const SSL* ssl) {
  return forward_or<&OpensslEntryPoints::ssl_get_shutdown>(loaded_openssl(), 0, ssl);
}
SSL_verify_cb SSL_get_verify_callback(const SSL* s) {
  return forward_or<&OpensslEntryPoints::ssl_get_verify_callback>(loaded_openssl(), SSL_verify_cb{nullptr}, s);
}
// 0 equals SSL_VERIFY_NONE, but no handshake can complete in that state, since SSL_connect and
// SSL_accept return -1.
int SSL_get_verify_mode(const SSL* s) {
  return forward_or<&OpensslEntryPoints::ssl_get_verify_mode>(loaded_openssl(), 0, s);
}
// The new object takes its settings from `ctx`, so later changes to the context's verify mode do
// not reach it.
SSL* SSL_new(SSL_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::ssl_new>(loaded_openssl(), static_cast<SSL*>(nullptr), ctx);
}
// A positive result counts the bytes read. The fallback is -1 so that it stays apart from 0, which
// can mean that the peer closed the connection.
int SSL_read(SSL* ssl, void* buf, int num) {
  return forward_or<&OpensslEntryPoints::ssl_read>(loaded_openssl(), -1, ssl, buf, num);
}
// On success the SSL object takes over the BIO references it is given, so the caller must not free
// them itself.
void SSL_set_bio(SSL* s, BIO* rbio, BIO* wbio) {
  forward<&OpensslEntryPoints::ssl_set_bio>(loaded_openssl(), s, rbio, wbio);
}
int SSL_set_ex_data(SSL* ssl, int idx, void* data) {
  return forward_or<&OpensslEntryPoints::ssl_set_ex_data>(loaded_openssl(), 0, ssl, idx, data);
}
void SSL_set_verify(SSL* s, int mode, SSL_verify_cb callback) {
  forward<&OpensslEntryPoints::ssl_set_verify>(loaded_openssl(), s, mode, callback);
}
// 0 would mean that the close notice was sent and the peer's is still awaited, so failure has to
// be -1.
int SSL_shutdown(SSL* s) { return forward_or<&OpensslEntryPoints::ssl_shutdown>(loaded_openssl(), -1, s); }
// Nothing was written when this is negative; SSL_get_error tells whether a retry makes sense.
int SSL_write(SSL* ssl, const void* buf, int num) {
  return forward_or<&OpensslEntryPoints::ssl_write>(loaded_openssl(), -1, ssl, buf, num);
}
// The method tables are constants of the library and are not freed. A null one makes SSL_CTX_new
// fail in turn.
const SSL_METHOD* TLS_client_method() {
  return forward_or<&OpensslEntryPoints::tls_client_method>(loaded_openssl(), static_cast<const SSL_METHOD*>(nullptr));
}
// This table serves both roles; the client and server variants each fix one.
const SSL_METHOD* TLS_method() {
  return forward_or<&OpensslEntryPoints::tls_method>(loaded_openssl(), static_cast<const SSL_METHOD*>(nullptr));
}
const SSL_METHOD* TLS_server_method() {
  return forward_or<&OpensslEntryPoints::tls_server_method>(loaded_openssl(), static_cast<const SSL_METHOD*>(nullptr));
}
// The certificate stays owned by the store context, so the caller must not free it.
X509* X509_STORE_CTX_get_current_cert(const X509_STORE_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::x509_store_ctx_get_current_cert>(
      loaded_openssl(), static_cast<X509*>(nullptr), ctx);
}
// Depth 0 is the peer's own certificate and higher numbers are its issuers. As 0 is also the
// fallback, it does not reveal a failure by itself.
int X509_STORE_CTX_get_error_depth(const X509_STORE_CTX* ctx) {
  return forward_or<&OpensslEntryPoints::x509_store_ctx_get_error_depth>(loaded_openssl(), 0, ctx);
}
// With the index from SSL_get_ex_data_X509_STORE_CTX_idx, a verify callback gets back to its SSL
// object.
void* X509_STORE_CTX_get_ex_data(const X509_STORE_CTX* ctx, int idx) {
  return forward_or<&OpensslEntryPoints::x509_store_ctx_get_ex_data>(
      loaded_openssl(), static_cast<void*>(nullptr), ctx, idx);
}
// 1 is a match and 0 a mismatch, while negative values are errors. Callers must compare with 1 or
// test for a positive result, because -2 counts as true in a plain condition.
int X509_check_host(X509* x, const char* chk, size_t chklen, unsigned int flags, char** peername) {
  return forward_or<&OpensslEntryPoints::x509_check_host>(loaded_openssl(), -2, x, chk, chklen, flags, peername);
}
// Follows the same result rule as X509_check_host, here for an IP address given as text.
int X509_check_ip_asc(X509* x, const char* ipasc, unsigned int flags) {
  return forward_or<&OpensslEntryPoints::x509_check_ip_asc>(loaded_openssl(), -2, x, ipasc, flags);
}

ORLIX_END_FORWARDING_FUNCTIONS
