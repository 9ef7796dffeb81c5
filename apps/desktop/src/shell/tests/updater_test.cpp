/*
 * Covers the update path from the bottom up: signature checks, version comparison and feed parsing
 * on plain strings, then the whole Updater against a loopback HTTP server. SigningKey makes real
 * key pairs and signature files as the tests run. In the Updater tests the feed names a file and
 * its signature; fetch_and_verify reads the feed, downloads the file if the version is newer, and
 * checks it against the public key in the options. A test changes one part of this set-up to see
 * where the chain stops.
 */
#include <sodium.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/base64.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/http_test_server.h"
#include "shell/update_manifest.h"
#include "shell/update_signature.h"
#include "shell/updater.h"

namespace orlix::shell {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
std::string b64(const std::vector<std::uint8_t>& bytes) { return base64::encode(bytes); }

// A minisign key pair made for the test, writing public key and signature files as the feed carries them.
class SigningKey {
 public:
  explicit SigningKey(std::uint8_t id_byte) {
    // sodium_init answers 0 the first time, 1 when the library is already set up and a negative
    // number on failure, so every key after the first gets 1 here.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_.data(), secret_.data());
    // All eight bytes of the id take the same value, so two keys clash on purpose when they are
    // given the same byte.
    id_.fill(id_byte);
  }
  std::string public_key_file() const {
    // The decoded key line is 42 bytes: two for the algorithm, eight for the key id and 32 for the
    // key. The whole text file is then encoded once more, so the base64 is nested.
    std::vector<std::uint8_t> line = {'E', 'd'};
    line.insert(line.end(), id_.begin(), id_.end());
    line.insert(line.end(), public_.begin(), public_.end());
    return b64(bytes_of("untrusted comment: minisign public key\n" + b64(line) + "\n"));
  }
  // `prehashed`: sign the BLAKE2b-512 digest ("ED") rather than the bytes ("Ed").
  std::string signature_file(std::string_view data, bool prehashed, std::string trusted = "timestamp:1\tfile:orlix") const {
    std::vector<std::uint8_t> message = bytes_of(data);
    if (prehashed) {
      // The largest digest size is 64 bytes, which gives BLAKE2b-512; the null key of length 0
      // makes it a plain hash. The digest then takes the place of the message to be signed.
      std::vector<std::uint8_t> digest(crypto_generichash_BYTES_MAX);
      crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
      message = digest;
    }
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), secret_.data());
    // The same layout as the key line, with the 64 signature bytes at the end, 74 in all. The
    // second letter tells the verifier whether to hash the data first.
    std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), id_.begin(), id_.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // The second signature covers the first one followed by the trusted comment, which ties the
    // comment to this very signature.
    std::vector<std::uint8_t> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), trusted.begin(), trusted.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_.data());
    // The comment is changed after it was signed, so the data signature still matches and the
    // comment check is the one to fail.
    if (tamper_trusted_comment) trusted += "!";
    return b64(bytes_of("untrusted comment: signature\n" + b64(line) + "\ntrusted comment: " + trusted + "\n" +
                        b64({global.begin(), global.end()}) + "\n"));
  }
  // Set this before calling signature_file, which reads it each time it writes a file.
  bool tamper_trusted_comment = false;

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_{};
  std::array<std::uint8_t, 8> id_{};
};

TEST(UpdateSignature, AcceptsOnlyTheRightKeyAndBytes) {
  // other differs from key in its id, so it is refused on the id alone. same_id_other_key passes
  // the id comparison with a different key pair and has to fail on the signature itself, which is
  // why the two rows expect different messages.
  SigningKey key(0x11), other(0x22), same_id_other_key(0x11);
  SigningKey tampered(0x33);
  tampered.tamper_trusted_comment = true;
  const std::string data = "the update's bytes";
  const struct {
    const char* name;
    std::string data, signature, public_key;
    std::string error;  // empty: verified
  } cases[] = {
      {"signed_bytes", data, key.signature_file(data, false), key.public_key_file(), ""},
      {"signed_digest", data, key.signature_file(data, true), key.public_key_file(), ""},
      {"changed_bytes", data + "!", key.signature_file(data, true), key.public_key_file(), "Update signature does not match"},
      {"other_key_id", data, other.signature_file(data, true), key.public_key_file(), "Update signed with another key"},
      {"same_id_other_key", data, same_id_other_key.signature_file(data, true), key.public_key_file(),
       "Update signature does not match"},
      {"changed_trusted_comment", data, tampered.signature_file(data, true), tampered.public_key_file(),
       "Update signature's trusted comment does not match"},
      {"garbage_signature", data, "not base64!", key.public_key_file(), "Invalid update signature"},
      {"garbage_key", data, key.signature_file(data, true), b64(bytes_of("one line only")), "Invalid update public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = bytes_of(c.data);
    auto verified = verify_update_signature(bytes, c.signature, c.public_key);
    if (c.error.empty()) {
      EXPECT_TRUE(verified) << verified.error().to_string();
    } else {
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.error().message(), c.error);
    }
  }
}

// Parts compare as numbers, so 0.2.9 is below 0.2.10. A leading v and anything after a plus are
// ignored, and a missing part counts as zero, so v1.0.0 equals 1.0. A pre-release ranks below its
// own release but above earlier ones.
TEST(UpdateManifest, ComparesVersions) {
  const struct {
    const char *a, *b;
    int sign;
  } cases[] = {{"0.2.33", "0.2.33", 0}, {"0.3.0", "0.2.33", 1},  {"0.2.9", "0.2.10", -1}, {"v1.0.0", "1.0", 0},
               {"1.0.0-beta", "1.0.0", -1}, {"1.0.1-beta", "1.0.0", 1}, {"1.0.0+build", "1.0.0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int r = compare_versions(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so compare_versions is held to its sign and not to a
    // particular value: 5 would become 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(UpdateManifest, ReadsTheFeed) {
  const std::string newer = R"({"version":"0.3.0","notes":"Faster","pub_date":"2026-12-01T10:00:00Z",
      "platforms":{"linux-x86_64":{"url":"https://dl.test/orlix-0.3.0","signature":"c2ln"}}})";
  const struct {
    const char* name;
    std::string feed, platform;
    std::string error;  // empty: read
    bool available = false;
  } cases[] = {
      {"newer_version", newer, "linux-x86_64", "", true},
      {"same_version_needs_no_entry", R"({"version":"0.2.33"})", "linux-x86_64", "", false},
      {"newer_without_this_platform", newer, "linux-aarch64", "Update feed has no entry for linux-aarch64"},
      {"entry_without_signature",
       R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://dl.test/x"}}})", "linux-x86_64",
       "Update feed entry for linux-x86_64 lacks url or signature"},
      {"no_version", R"({"notes":"x"})", "linux-x86_64", "Update feed has no version"},
      {"not_json", "<html>", "linux-x86_64", "Update feed is not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The installed version is 0.2.33 in all rows. The feed that offers the same version has no
    // platforms at all and is still read without error, so an entry is required only when there is
    // something to download.
    auto offer = read_update_manifest(c.feed, "0.2.33", c.platform);
    if (!c.error.empty()) {
      ASSERT_FALSE(offer);
      EXPECT_EQ(offer.error().message(), c.error);
      // A failed result holds no offer, so the checks below must not run for it.
      continue;
    }
    ASSERT_TRUE(offer) << offer.error().to_string();
    EXPECT_EQ(offer->available, c.available);
  }
  auto offer = read_update_manifest(newer, "0.2.33", "linux-x86_64");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->url, "https://dl.test/orlix-0.3.0");
  EXPECT_EQ(offer->signature, "c2ln");
  // The JSON for the page spells pub_date as pubDate and leaves out the url and signature,
  // although the offer carries both.
  EXPECT_EQ(update_offer_json(*offer),
            json::Value::parse(R"({"available":true,"version":"0.3.0","notes":"Faster","pubDate":"2026-12-01T10:00:00Z"})"));
}

// The updater against a loopback feed that serves a signed file.
class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    // The default set-up is a good update: a newer version, a reachable file and a matching
    // signature. Each test changes what it needs.
    serve_feed("0.3.0", server_.url("/orlix-0.3.0"), key_.signature_file(kFile, true));
    server_.reply("GET", "/orlix-0.3.0", {.body = kFile});
  }

  void serve_feed(const std::string& version, const std::string& url, const std::string& signature) {
    json::Value entry = json::Value::object();
    entry["url"] = url;
    entry["signature"] = signature;
    json::Value feed = json::Value::object();
    feed["version"] = version;
    feed["platforms"] = json::Value::object();
    // The entry is filed under the key of the platform the test runs on, so the updater finds it
    // on whichever platform that is.
    feed["platforms"][std::string(update_platform_key())] = entry;
    // A later reply for the same path replaces the earlier one, so calling serve_feed again swaps
    // the feed.
    server_.reply("GET", "/latest.json", {.headers = {{"Content-Type", "application/json"}}, .body = feed.dump()});
  }

  // Every call builds a new Updater, so nothing that check() learned is carried over to
  // fetch_and_verify(). Plain http is allowed here because the loopback server speaks it; the
  // default of UpdaterOptions is the opposite.
  Updater updater(bool allow_plain_http = true) {
    return Updater({.endpoint = server_.url("/latest.json"),
                    .public_key = key_.public_key_file(),
                    .current_version = "0.2.33",
                    .allow_plain_http = allow_plain_http},
                   http_);
  }

  static constexpr const char* kFile = "the new version's bytes";
  net::testing::HttpTestServer server_;
  net::CurlHttpClient http_;
  SigningKey key_{0x44};
};

TEST_F(UpdaterTest, ChecksAndVerifiesANewerVersion) {
  auto offer = updater().check();
  ASSERT_TRUE(offer) << offer.error().to_string();
  EXPECT_TRUE(offer->available);
  EXPECT_EQ(offer->version, "0.3.0");

  auto verified = updater().fetch_and_verify();
  ASSERT_TRUE(verified) << verified.error().to_string();
  EXPECT_EQ(*verified, json::Value::parse(R"({"available":true,"version":"0.3.0","verified":true})"));
  // The last request is for the file, so "verified" in the answer rests on a real download and not
  // on the feed alone.
  EXPECT_EQ(server_.requests().back().path, "/orlix-0.3.0");
}

TEST_F(UpdaterTest, TheSameVersionFetchesNoFile) {
  // This signature could not be verified, so the test would also fail if the file were fetched and
  // checked. The single recorded request shows that the updater stopped after the feed.
  serve_feed("0.2.33", server_.url("/orlix-0.3.0"), "unused");
  auto verified = updater().fetch_and_verify();
  ASSERT_TRUE(verified) << verified.error().to_string();
  EXPECT_EQ(*verified, json::Value::parse(R"({"available":false,"version":"0.2.33","verified":false})"));
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].path, "/latest.json");
}

TEST_F(UpdaterTest, RefusesWhatItCannotTrust) {
  const auto base = server_.url("");
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  } cases[] = {
      {"file_changed", [&] { server_.reply("GET", "/orlix-0.3.0", {.body = std::string(kFile) + "!"}); },
       "Validation error: Update signature does not match"},
      {"file_missing", [&] { server_.reply("GET", "/orlix-0.3.0", {.status = 404}); },
       "Network error: HTTP status 404 from " + base + "/orlix-0.3.0"},
      {"feed_failing", [&] { server_.reply("GET", "/latest.json", {.status = 500}); },
       "Network error: HTTP status 500 from " + base + "/latest.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row spoils one reply: a file one character longer than the signed one, a missing file
    // or a failing feed. The first gives a validation error, the others a network error that names
    // the address.
    c.arrange();
    auto verified = updater().fetch_and_verify();
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().to_string(), c.error);
    // Puts back the good file and feed, so that the next row has one fault and not two.
    server_.reply("GET", "/orlix-0.3.0", {.body = kFile});
    serve_feed("0.3.0", server_.url("/orlix-0.3.0"), key_.signature_file(kFile, true));
  }
}

TEST_F(UpdaterTest, QuittingEndsADownloadInProgress) {
  auto& gate = server_.make_gate();
  // Sends part of the body and then holds at the gate, which keeps the download unfinished for as
  // long as the test needs.
  server_.stream("GET", "/orlix-0.3.0", {}, [&](const net::testing::RecordedHttpRequest&, net::testing::TestChunkWriter& out) {
    out.write("the new");
    gate.wait();
  });
  std::stop_source quit;
  // fetch_and_verify blocks the test's own thread, so the stop has to come from another one.
  // wait_reached delays it until the server has sent its first bytes; a stop requested earlier
  // could end the call before the download began.
  std::thread stopper([&] {
    gate.wait_reached();
    quit.request_stop();
  });
  auto verified = updater().fetch_and_verify(quit.get_token());
  stopper.join();
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().to_string(), net::cancelled_error().to_string());
  // The server's handler is still waiting at the gate. Opening it lets the handler return once the
  // outcome has been checked.
  gate.open();
}

TEST_F(UpdaterTest, RefusesPlainHttpByDefault) {
  EXPECT_FALSE(UpdaterOptions{}.allow_plain_http);
  auto offer = updater(/*allow_plain_http=*/false).check();
  ASSERT_FALSE(offer);
  EXPECT_EQ(offer.error().to_string(), "Network error: Refusing to fetch over plain http: " + server_.url("/latest.json"));
  // No request was recorded, so the scheme is checked before anything is sent.
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace orlix::shell
