/*
 * Reads recovery states from JSON bytes and compares either the state, written back as JSON, or
 * the exact error text with its position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orlix/audio/recovery/recovery_manifest.h"
#include "orlix/json/convert.h"

namespace orlix::audio {
namespace {

// The state as the byte reader of a sidecar file reads it: "ok:" and its wire name, or "err:" and the failure.
std::string read_state(std::string_view bytes) {
  // The text is viewed as unsigned bytes without a copy, so it must stay alive during the call.
  Result<RecoveryManifestState> r = json::from_bytes<RecoveryManifestState>(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (r) return "ok:" + json::to_text(*r);
  return "err:" + r.error().json_error()->to_string();
}

TEST(RecoveryManifestStateRead, WireNamesOnly) {
  // The object form is accepted only with null as its value. For the bad names and the bad value
  // the column is that of the last character read: "Finalized" with its quotes ends at column 11,
  // and `true` in the object form at column 17.
  const struct {
    const char* name;
    std::string_view input;
    std::string_view expect;
  } cases[] = {
      {"in_flight", R"("inFlight")", R"(ok:"inFlight")"},
      {"finalized", R"("finalized")", R"(ok:"finalized")"},
      {"object_form_reads_alike", R"({"finalized":null})", R"(ok:"finalized")"},
      {"object_form_with_value", R"({"finalized":true})", "err:invalid type: boolean `true`, expected unit at line 1 column 17"},
      {"capitalised", R"("Finalized")", "err:unknown variant `Finalized`, expected `inFlight` or `finalized` at line 1 column 11"},
      {"other_case_of_in_flight", R"("inflight")", "err:unknown variant `inflight`, expected `inFlight` or `finalized` at line 1 column 10"},
      {"null", "null", "err:expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_state(c.input), c.expect);
  }
}

}  // namespace
}  // namespace orlix::audio
