/*
 * Runs tables of JSON inputs through the readers for envelopes, pull replies, stored headers and
 * object kinds, and compares the text that results. Each row carries its own reader, so one test
 * body serves several target types: a success is the value written back after "ok:", a failure is
 * the error message after "err:". The envelope joins header and payload members in one flat
 * object, and its table fixes which half's error wins. The macros below supply the long pieces
 * that inputs and expected texts share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orlix/json/testing/read_case.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/pull_response.h"

namespace orlix::sync {
namespace {

using json::testing::ReadCase;
using json::testing::read_bytes;
using json::testing::read_text;

// Empty on purpose: it only gives the three tables a common suite to be attached to, and a further
// table needs just another instantiation.
class ProtocolRead : public ::testing::TestWithParam<ReadCase> {};
// The target type is fixed inside the row's read function, as in read_bytes<SyncEnvelope>, so the
// body needs no knowledge of it. Comparing whole strings means that the wording and column of an
// error are part of what is tested.
TEST_P(ProtocolRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// The two halves of one pulled note envelope, as the sync service sends them, and the envelope written back.
#define HEADER                                                                                                   \
  R"("protocolVersion":1,"objectId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","kind":"note","schemaVersion":1,)" \
  R"("baseRevision":3,"revision":4,"keyEpoch":2,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"         \
  R"("modifiedAt":"2025-03-01T08:30:00Z","deleted":false)"
// Like HEADER, it has neither braces nor an outer comma, so rows can place the halves in either
// order or put extra members around them.
#define PAYLOAD                                                                   \
  R"("nonce":"kC4uVb1pX0Qy8sLm2nTz7wR5aE9dHfJg","ciphertext":"3q2-7w8AAAB0ZXN0",)" \
  R"("ciphertextSha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")"
// The header members come first here, which is also the order in which an envelope is written.
#define ENVELOPE "{" HEADER "," PAYLOAD "}"
// Shared by the accepted rows below: however the input orders its members, the output has to be
// this one text.
#define WRITTEN "ok:" ENVELOPE

// Errors about members are reported at the end of the object, not at the member: keyEpoch
// 4294967296 stands first, yet its error is at column 239, the closing brace. The header is judged
// before the payload, so a missing deleted wins over an earlier nonce of the wrong type. Broken
// syntax is reported at once, even inside an unknown member. Repeating a key fails even with equal
// values. A kind may also be written {"note":null}, and 09:30+01:00 comes back as 08:30Z.
const ReadCase kEnvelopeCases[] = {
    {"header_then_payload", read_bytes<SyncEnvelope>, ENVELOPE, WRITTEN},
    {"payload_then_header", read_bytes<SyncEnvelope>, "{" PAYLOAD "," HEADER "}", WRITTEN},
    {"keys_mixed", read_bytes<SyncEnvelope>,
     R"({"deleted":false,"ciphertext":"3q2-7w8AAAB0ZXN0","modifiedAt":"2025-03-01T08:30:00Z","deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"
     R"("keyEpoch":2,"nonce":"kC4uVb1pX0Qy8sLm2nTz7wR5aE9dHfJg","revision":4,"baseRevision":3,"schemaVersion":1,"kind":"note",)"
     R"("ciphertextSha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","objectId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","protocolVersion":1})",
     WRITTEN},
    {"extra_key_ignored", read_bytes<SyncEnvelope>, R"({"note":{"a":[1,2]},)" HEADER "," PAYLOAD "}", WRITTEN},
    {"kind_in_object_form", read_bytes<SyncEnvelope>,
     R"({"kind":{"note":null},"protocolVersion":1,"objectId":"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","schemaVersion":1,)"
     R"("baseRevision":3,"revision":4,"keyEpoch":2,"deviceId":"01953f10-2c4d-7e88-a1b2-c3d4e5f60718",)"
     R"("modifiedAt":"2025-03-01T09:30:00+01:00","deleted":false,)" PAYLOAD "}",
     WRITTEN},
    {"array_form_refused", read_bytes<SyncEnvelope>, R"([1,"id","note"])",
     "err:invalid type: sequence, expected struct SyncEnvelope at line 1 column 0"},
    {"null_refused", read_bytes<SyncEnvelope>, "null", "err:invalid type: null, expected struct SyncEnvelope at line 1 column 4"},
    {"nonce_twice_with_equal_values", read_bytes<SyncEnvelope>,
     "{" HEADER "," PAYLOAD R"(,"nonce":"kC4uVb1pX0Qy8sLm2nTz7wR5aE9dHfJg"})",
     "err:duplicate field `nonce` at line 1 column 452"},
    {"revision_twice", read_bytes<SyncEnvelope>, R"({"revision":4,)" HEADER "," PAYLOAD "}",
     "err:duplicate field `revision` at line 1 column 422"},
    {"header_missing_reported_before_payload_missing", read_bytes<SyncEnvelope>,
     R"({"protocolVersion":1,"objectId":"o","kind":"note","schemaVersion":1,"baseRevision":0,"keyEpoch":1,"deviceId":"d",)"
     R"("modifiedAt":"2025-03-01T08:30:00Z","deleted":true,"nonce":"n","ciphertext":"c"})",
     "err:missing field `revision` at line 1 column 193"},
    {"header_failure_before_earlier_payload_failure", read_bytes<SyncEnvelope>,
     R"({"nonce":5,"protocolVersion":1,"objectId":"o","kind":"note","schemaVersion":1,"baseRevision":0,"revision":1,)"
     R"("keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T08:30:00Z"})",
     "err:missing field `deleted` at line 1 column 172"},
    {"payload_text_as_number", read_bytes<SyncEnvelope>, "{" HEADER R"(,"nonce":"n","ciphertext":5,"ciphertextSha256":"h"})",
     "err:invalid type: integer `5`, expected a string at line 1 column 298"},
    {"payload_missing_in_declared_order", read_bytes<SyncEnvelope>, "{" HEADER R"(,"ciphertext":"c"})",
     "err:missing field `nonce` at line 1 column 265"},
    {"kind_in_other_letter_case", read_bytes<SyncEnvelope>,
     R"({"kind":"Note","protocolVersion":1,"objectId":"o","schemaVersion":1,"baseRevision":0,"revision":1,)"
     R"("keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T08:30:00Z","deleted":false,"nonce":"n","ciphertext":"c","ciphertextSha256":"h"})",
     "err:unknown variant `Note`, expected one of `note`, `task`, `project`, `workout`, `exercise`, `template`, `settings`, `audio_manifest` at line 1 column 230"},
    {"key_epoch_above_u32", read_bytes<SyncEnvelope>,
     R"({"keyEpoch":4294967296,"protocolVersion":1,"objectId":"o","kind":"note","schemaVersion":1,"baseRevision":0,"revision":1,)"
     R"("deviceId":"d","modifiedAt":"2025-03-01T08:30:00Z","deleted":false,"nonce":"n","ciphertext":"c","ciphertextSha256":"h"})",
     "err:invalid value: integer `4294967296`, expected u32 at line 1 column 239"},
    {"malformed_unknown_value", read_bytes<SyncEnvelope>, R"({"extra":[1,2)", "err:EOF while parsing a list at line 1 column 13"},
};
// The prefix keeps the tables apart, so a row name such as kind_in_object_form can occur here and
// again in the stored header table. Within one table gtest needs unique names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Envelope, ProtocolRead, ::testing::ValuesIn(kEnvelopeCases), json::testing::case_name);

// A change may come as an object or as a pair of cursor and envelope, though the envelope itself
// has to be an object. One bad envelope fails the whole reply, so no partial list of changes comes
// back: the envelope with only a nonce is reported at its own closing brace, column 68. An empty
// list is fine, null is not, and hasMore has to be present. Cursors are signed, so -1 reads
// without error, while 65536 is one above the u16 range of protocolVersion.
const ReadCase kPullCases[] = {
    {"no_changes", read_bytes<PullResponse>, R"({"protocolVersion":1,"changes":[],"nextCursor":1842,"hasMore":false})",
     R"(ok:{"protocolVersion":1,"changes":[],"nextCursor":1842,"hasMore":false})"},
    {"one_change", read_bytes<PullResponse>,
     R"({"protocolVersion":1,"changes":[{"cursor":1843,"envelope":)" ENVELOPE R"(}],"nextCursor":1843,"hasMore":true})",
     R"(ok:{"protocolVersion":1,"changes":[{"cursor":1843,"envelope":)" ENVELOPE R"(}],"nextCursor":1843,"hasMore":true})"},
    {"change_in_array_form", read_bytes<PullResponse>,
     R"({"protocolVersion":1,"changes":[[1843,)" ENVELOPE R"(]],"nextCursor":1843,"hasMore":false})",
     R"(ok:{"protocolVersion":1,"changes":[{"cursor":1843,"envelope":)" ENVELOPE R"(}],"nextCursor":1843,"hasMore":false})"},
    {"change_array_without_envelope", read_bytes<PullResponse>, R"({"changes":[[1843]]})",
     "err:invalid length 1, expected struct CursorEnvelope with 2 elements at line 1 column 18"},
    {"change_without_envelope", read_bytes<PullResponse>, R"({"changes":[{"cursor":1843}]})",
     "err:missing field `envelope` at line 1 column 27"},
    {"bad_envelope_fails_the_reply", read_bytes<PullResponse>,
     R"({"protocolVersion":1,"changes":[{"cursor":1,"envelope":{"nonce":"n"}}],"nextCursor":1,"hasMore":false})",
     "err:missing field `protocolVersion` at line 1 column 68"},
    {"changes_null", read_bytes<PullResponse>, R"({"protocolVersion":1,"changes":null,"nextCursor":0,"hasMore":false})",
     "err:invalid type: null, expected a sequence at line 1 column 35"},
    {"without_has_more", read_bytes<PullResponse>, R"({"protocolVersion":1,"changes":[],"nextCursor":0})",
     "err:missing field `hasMore` at line 1 column 49"},
    {"negative_cursor_accepted", read_bytes<PullResponse>, R"({"protocolVersion":1,"changes":[],"nextCursor":-1,"hasMore":false})",
     R"(ok:{"protocolVersion":1,"changes":[],"nextCursor":-1,"hasMore":false})"},
    {"protocol_version_above_u16", read_bytes<PullResponse>, R"({"protocolVersion":65536})",
     "err:invalid value: integer `65536`, expected u16 at line 1 column 24"},
    {"trailing_value", read_bytes<PullResponse>, R"({"protocolVersion":1,"changes":[],"nextCursor":0,"hasMore":false} [])",
     "err:trailing characters at line 1 column 67"},
};
// These rows go through read_bytes, like the envelopes, and the input must end after the reply: a
// second value behind it is an error at that value's first character.
INSTANTIATE_TEST_SUITE_P(Pull, ProtocolRead, ::testing::ValuesIn(kPullCases), json::testing::case_name);

// A header kept as JSON text with a sync conflict.
const ReadCase kStoredHeaderCases[] = {
    {"stored_header", read_text<SyncHeader>, "{" HEADER "}", "ok:{" HEADER "}"},
    {"array_form", read_text<SyncHeader>,
     R"([1,"01954a3c-8f2e-7b31-9d4a-2f6c1e0b7a55","note",1,3,4,2,"01953f10-2c4d-7e88-a1b2-c3d4e5f60718","2025-03-01T08:30:00Z",false])",
     "ok:{" HEADER "}"},
    {"array_form_short", read_text<SyncHeader>, R"([1,"o","note",1,3,4,2,"d","2025-03-01T08:30:00Z"])",
     "err:invalid length 9, expected struct SyncHeader with 10 elements at line 1 column 49"},
    {"audio_manifest_kind_reads", read_text<SyncHeader>,
     R"({"protocolVersion":2,"objectId":"o","kind":"audio_manifest","schemaVersion":1,"baseRevision":0,"revision":1,"keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T08:30:00+02:00","deleted":false,"x":[1]})",
     R"(ok:{"protocolVersion":2,"objectId":"o","kind":"audio_manifest","schemaVersion":1,"baseRevision":0,"revision":1,"keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T06:30:00Z","deleted":false})"},
    {"without_deleted", read_text<SyncHeader>,
     R"({"protocolVersion":1,"objectId":"o","kind":"task","schemaVersion":1,"baseRevision":0,"revision":1,"keyEpoch":1,"deviceId":"d","modifiedAt":"2025-03-01T08:30:00Z"})",
     "err:missing field `deleted` at line 1 column 162"},
    {"modified_at_as_number", read_text<SyncHeader>, R"({"modifiedAt":1740817800})",
     "err:invalid type: integer `1740817800`, expected an RFC 3339 formatted date and time string at line 1 column 24"},
    {"kind_with_hyphen", read_text<SyncObjectKind>, R"("audio-manifest")",
     "err:unknown variant `audio-manifest`, expected one of `note`, `task`, `project`, `workout`, `exercise`, `template`, `settings`, `audio_manifest` at line 1 column 16"},
    {"kind_capitalised", read_text<SyncObjectKind>, R"("Note")",
     "err:unknown variant `Note`, expected one of `note`, `task`, `project`, `workout`, `exercise`, `template`, `settings`, `audio_manifest` at line 1 column 6"},
    {"kind_in_object_form", read_text<SyncObjectKind>, R"({"settings":null})", R"(ok:"settings")"},
    {"kind_object_form_with_value", read_text<SyncObjectKind>, R"({"settings":1})",
     "err:invalid type: integer `1`, expected unit at line 1 column 13"},
};
// Unlike an envelope, a header on its own may be an array, but it needs the full ten elements;
// nine are refused. Its errors point at the value, as with the number given for modifiedAt at
// column 24. Reading checks form and range, not support: protocolVersion 2 is accepted and kept.
// An unknown member x is dropped, and 08:30+02:00 is written as 06:30Z. Kind names must match
// exactly, so neither a capital nor a hyphen for the underscore is tolerated, and the object form
// of a kind accepts null as its only value.
INSTANTIATE_TEST_SUITE_P(StoredHeader, ProtocolRead, ::testing::ValuesIn(kStoredHeaderCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::sync
