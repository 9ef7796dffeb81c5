/*
 * Checks the small parts around an asset transfer: exact reads, writes that also feed a hash, the
 * list of allowed hosts, the JSON reading of a transfer authorization and the index of completed
 * parts. The groups are independent of one another. The host test changes an environment variable,
 * which is state of the whole process, and clears it again at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "orlix/json/testing/read_case.h"
#include "orlix/sync/asset_file_steps.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "orlix/sync/asset_transfer.h"

namespace orlix::sync {
namespace {

using json::testing::ReadCase;
using json::testing::read_bytes;
using json::testing::read_text;

TEST(AssetFileSteps, ReadExactFillsOrFailsAtEndOfFile) {
  // The first read takes 20 of the 30 bytes, so the second cannot fill the buffer and must fail
  // rather than report a short count.
  std::istringstream in(std::string(30, 'x'));
  std::vector<std::uint8_t> buffer(20);
  ASSERT_TRUE(asset_read_exact(in, buffer));
  EXPECT_EQ(buffer[19], 'x');
  auto short_read = asset_read_exact(in, buffer);  // 10 bytes left
  ASSERT_FALSE(short_read);
  EXPECT_EQ(short_read.error().to_string(), "IO error: failed to fill whole buffer");
}

TEST(AssetFileSteps, WrittenBytesAreHashedFailedWritesAreNot) {
  std::ostringstream out;
  Sha256 hash;
  const std::string abc = "abc";
  const std::span block(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
  ASSERT_TRUE(asset_write_and_hash(out, hash, block));
  // From here on the stream refuses output. The write has to come before the hashing: in the other
  // order the digest below would cover "abcabc" while the stream holds "abc".
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(asset_write_and_hash(out, hash, block));
  EXPECT_EQ(out.str(), "abc");
  // sha256sum of "abc": the failed block left the hash untouched.
  EXPECT_EQ(hex_digest(hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AssetHostAllowList, EntriesMatchExactlyAfterTrimAndLowerCase) {
  struct Case {
    const char* name;
    const char* list;
    const char* host;
    bool allowed;
  };
  // An entry must equal the host as a whole, port included. Trimming covers Unicode white space
  // such as the no-break and the ideographic space. One invalid byte voids the complete list, so
  // even the well-formed a.io before it no longer matches.
  const Case cases[] = {
      {"trimmed_upper_case_entry", " Bucket.Example.NET ,other.io", "bucket.example.net", true},
      {"second_entry", "a.io,b.io", "b.io", true},
      {"empty_entry_matches_nothing", "a.io,,b.io", "", false},
      {"subdomain_does_not_match", "example.net", "bucket.example.net", false},
      {"suffix_is_not_a_wildcard", ".example.net", "bucket.example.net", false},
      {"port_is_not_stripped", "a.io:443", "a.io", false},
      {"unicode_white_space_trimmed", "\u00a0a.io\u3000", "a.io", true},
      {"invalid_utf8_lists_nothing", "a.io,\xff", "a.io", false},
      {"empty_list", "", "a.io", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(asset_host_list_contains(c.list, c.host), c.allowed);
  }
}

TEST(AssetHostAllowList, ReadsTheVariableAtEveryCall) {
  ::unsetenv(kAllowedAssetHostsVariable);
  // This first call sees no variable; a value cached here would make the next expectation fail.
  EXPECT_FALSE(allowed_asset_hosts_contains("a.io"));
  ::setenv(kAllowedAssetHostsVariable, "A.io", 1);
  EXPECT_TRUE(allowed_asset_hosts_contains("a.io"));
  ::unsetenv(kAllowedAssetHostsVariable);
  // Removing the variable must withdraw the permission at once, and it also leaves the process
  // without the setting for later tests.
  EXPECT_FALSE(allowed_asset_hosts_contains("a.io"));
}

// Runs one test per row: the row's reader turns the input into "ok:" with the value written back
// as JSON, or "err:" with the message, and that text must match exactly.
class AuthorizationRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(AuthorizationRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// In the first row the unknown partNumber is dropped, the headers come out sorted by name and
// 09:15 at +01:00 becomes 08:15Z. The array form takes the fields in their declared order. Columns
// tell when an error is found: a missing field at the closing brace, column 59, and a repeated one
// at the end of its second key, column 24, before its value is read.
const ReadCase kAuthorizationCases[] = {
    {"part_authorization", read_bytes<AssetTransferAuthorization>,
     R"({"protocolVersion":1,"method":"PUT","url":"https://s3.example/b/k?X-Sig=1","headers":{"x-amz-checksum-sha256":"q83v","Content-Length":"5"},"expiresAt":"2025-03-01T09:15:00+01:00","partNumber":3})",
     R"(ok:{"protocolVersion":1,"method":"PUT","url":"https://s3.example/b/k?X-Sig=1","headers":{"Content-Length":"5","x-amz-checksum-sha256":"q83v"},"expiresAt":"2025-03-01T08:15:00Z"})"},
    {"array_form", read_text<AssetTransferAuthorization>, R"([1,"GET","https://x/y",{},"2025-03-01T08:15:00Z"])",
     R"(ok:{"protocolVersion":1,"method":"GET","url":"https://x/y","headers":{},"expiresAt":"2025-03-01T08:15:00Z"})"},
    {"without_expiry", read_text<AssetTransferAuthorization>, R"({"protocolVersion":1,"method":"GET","url":"u","headers":{}})",
     "err:missing field `expiresAt` at line 1 column 59"},
    {"header_value_number", read_text<AssetTransferAuthorization>, R"({"headers":{"Content-Length":5}})",
     "err:invalid type: integer `5`, expected a string at line 1 column 30"},
    {"headers_null", read_text<AssetTransferAuthorization>, R"({"headers":null})",
     "err:invalid type: null, expected a map at line 1 column 15"},
    {"version_above_u16", read_text<AssetTransferAuthorization>, R"({"protocolVersion":65536})",
     "err:invalid value: integer `65536`, expected u16 at line 1 column 24"},
    {"method_twice", read_text<AssetTransferAuthorization>, R"({"method":"GET","method":"PUT"})",
     "err:duplicate field `method` at line 1 column 24"},
};
INSTANTIATE_TEST_SUITE_P(Authorizations, AuthorizationRead, ::testing::ValuesIn(kAuthorizationCases),
                         json::testing::case_name);

TEST(CompletedParts, ByNumberLaterEntryWins) {
  // Part 2 appears twice, as after a repeated upload; the entry with 250 bytes and "c2b" must
  // replace the earlier one.
  const std::vector<AssetCompletedPart> parts = {
      {1, 100, "e1", "c1"}, {2, 200, "e2", "c2"}, {2, 250, "e2b", "c2b"}};
  const auto by_number = completed_parts_by_number(parts);
  ASSERT_EQ(by_number.size(), 2U);
  // The state keeps size and checksum; the part number becomes the key and the third field of the
  // entry is not carried over.
  EXPECT_EQ(by_number.at(1), (CompletedPartState{100, "c1"}));
  EXPECT_EQ(by_number.at(2), (CompletedPartState{250, "c2b"}));
  EXPECT_TRUE(completed_parts_by_number({}).empty());
}

}  // namespace
}  // namespace orlix::sync
