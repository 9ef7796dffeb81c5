/*
 * Pins down the texts and classifications of Error and the behaviour of the Result and Status that
 * carry it. Tables compare each error's rendered text with a literal, so a change of wording shows
 * up as a failing row. Later tests follow an error through to_text_copy, which may change its kind
 * but keeps its display, apart from JSON errors, and keeps an HTTP status. The last one checks how
 * a value or an error enters a Result and is read back.
 */
#include "orlix/core/error.h"

#include <gtest/gtest.h>

#include "orlix/core/result.h"

namespace orlix::error {
namespace {

struct DisplayCase {
  const char* name;
  Error error;
  const char* display;
};

TEST(ErrorDisplay, EveryVariantShowsItsFixedText) {
  const DisplayCase cases[] = {
      {"audio", Error::audio("Audio thread not running"), "Audio error: Audio thread not running"},
      {"audio_device_unavailable", Error::audio_device_unavailable("device no longer available: mic"),
       "Audio error: device no longer available: mic"},
      {"transcription", Error::transcription("Cloud live final transcript channel closed"),
       "Transcription error: Cloud live final transcript channel closed"},
      {"ai", Error::ai_processing("Embedding failed: x"), "AI processing error: Embedding failed: x"},
      {"database_message", Error::database_message("boom"), "Database error: boom"},
      {"configuration", Error::configuration("At least one transcription engine must be available"),
       "Configuration error: At least one transcription engine must be available"},
      {"io_message", Error::io_message("Failed to create output directory: denied"),
       "IO error: Failed to create output directory: denied"},
      {"io", Error::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "IO error: No such file or directory (os error 2)"},
      {"network", Error::network("Failed to download model: reset"), "Network error: Failed to download model: reset"},
      {"service", Error::service_unavailable("No transcription engine available"),
       "Service not available: No transcription engine available"},
      {"timeout", Error::timeout("Cloud live transcription startup timed out"),
       "Operation timed out: Cloud live transcription startup timed out"},
      {"database", Error::database(DbError::custom("Local sync revision exhausted")),
       "Database error: Custom Error: Local sync revision exhausted"},
      {"serialization", Error::serialization({"missing field `id`", 1, 2}),
       "Serialization error: missing field `id` at line 1 column 2"},
      {"serialization_without_position", Error::serialization({"missing field `id`", 0, 0}),
       "Serialization error: missing field `id`"},
      {"not_found", Error::not_found("Recording not found"), "Not found: Recording not found"},
      {"validation", Error::validation("Pending capture owner cannot be empty"),
       "Validation error: Pending capture owner cannot be empty"},
      {"external", Error::external_service("backend down"), "External service error: backend down"},
      {"parse", Error::parse("bad"), "Parse error: bad"},
      {"provider", Error::provider("gemini", ProviderFailureClass::Ambiguous, "Interaction returned no model text"),
       "gemini provider error (Ambiguous): Interaction returned no model text"},
      {"provider_terminal", Error::provider("gladia", ProviderFailureClass::Terminal, "x"),
       "gladia provider error (Terminal): x"},
      {"provider_retry", Error::provider("gemini", ProviderFailureClass::SafeToRetry, "y"),
       "gemini provider error (SafeToRetry): y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.to_string(), c.display);
  }
}

// These are the texts of a DbError by itself, without the "Database error: " prefix that a
// wrapping Error puts in front.
TEST(ErrorDisplay, DatabaseErrorKindsHaveFixedTexts) {
  // Several kinds append their message to a fixed prefix; attribute_not_set puts it in the middle,
  // so "title" gives "Attribute title is NotSet". The rows built directly from a DbErrorKind
  // expect a whole fixed sentence.
  const struct {
    DbError error;
    const char* display;
  } cases[] = {
      {DbError::connection_acquire("timeout"), "Failed to acquire connection from pool: timeout"},
      {DbError::connection("gone"), "Connection Error: gone"},
      {DbError::execution("UNIQUE constraint failed"), "Execution Error: UNIQUE constraint failed"},
      {DbError::query("no such column"), "Query Error: no such column"},
      {{DbErrorKind::InsertId, ""}, "Failed to unpack last_insert_id"},
      {{DbErrorKind::UpdatePrimaryKey, ""}, "Failed to get primary key from model"},
      {DbError::record_not_found("Failed to find inserted item"), "RecordNotFound Error: Failed to find inserted item"},
      {DbError::attribute_not_set("title"), "Attribute title is NotSet"},
      {DbError::custom("Local sync revision exhausted"), "Custom Error: Local sync revision exhausted"},
      {DbError::type("A null value was encountered while decoding id"),
       "Type Error: A null value was encountered while decoding id"},
      {DbError::json("bad"), "Json Error: bad"},
      {DbError::migration("step failed"), "Migration Error: step failed"},
      {{DbErrorKind::NotInserted, ""}, "None of the records are inserted"},
      {{DbErrorKind::NotUpdated, ""}, "None of the records are updated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.error.to_string(), c.display);
  }
}

TEST(ProviderFailureClassTest, StatusesMapToRetryClasses) {
  // The rows sit on the edges of the ranges: 500 and 599 are both Ambiguous and 600 is already
  // Terminal. Among the 4xx rows, 404 and 429 are safe to retry while 400 and 401 are not.
  const struct {
    int status;
    ProviderFailureClass expected;
  } cases[] = {
      {404, ProviderFailureClass::SafeToRetry}, {429, ProviderFailureClass::SafeToRetry},
      {500, ProviderFailureClass::Ambiguous},   {503, ProviderFailureClass::Ambiguous},
      {599, ProviderFailureClass::Ambiguous},   {400, ProviderFailureClass::Terminal},
      {401, ProviderFailureClass::Terminal},    {600, ProviderFailureClass::Terminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(classify_provider_status(c.status), c.expected);
  }
}

TEST(ErrorTextCopy, KeepsDisplayTextExceptJsonBecomesParse) {
  const Error text_variants[] = {
      Error::transcription("x"), Error::not_found("Note not found"),
      Error::provider("gemini", ProviderFailureClass::Terminal, "m"),
      Error::io(std::make_error_code(std::errc::permission_denied)),
      Error::database(DbError::query("no such table: notes")),
  };
  for (const auto& e : text_variants) {
    SCOPED_TRACE(e.to_string());
    EXPECT_EQ(to_text_copy(e).to_string(), e.to_string());
  }
  // Equal text hides a change of kind: the system error code is copied to IoMessage and the
  // DbError to DatabaseMessage, so code that branches on kind() must expect both forms.
  EXPECT_EQ(to_text_copy(Error::io(std::make_error_code(std::errc::permission_denied))).kind(), ErrorKind::IoMessage);
  EXPECT_EQ(to_text_copy(Error::database(DbError::query("q"))).kind(), ErrorKind::DatabaseMessage);

  const Error json = Error::serialization({"expected value", 0, 0});
  const Error copy = to_text_copy(json);
  EXPECT_EQ(copy.kind(), ErrorKind::Parse);
  EXPECT_EQ(copy.to_string(), "Parse error: expected value");
  EXPECT_EQ(to_text_copy(Error::serialization({"expected value", 3, 7})).to_string(),
            "Parse error: expected value at line 3 column 7");
}

// A server's refusal displays as any network error; only its status tells it apart, and copies keep it.
TEST(ErrorHttpStatus, OnlyARefusalCarriesOne) {
  const Error refused = Error::network_refused("WebSocket handshake with ws://h/live refused with HTTP status 401", 401);
  EXPECT_EQ(refused.kind(), ErrorKind::Network);
  EXPECT_EQ(refused.to_string(), "Network error: WebSocket handshake with ws://h/live refused with HTTP status 401");
  EXPECT_EQ(refused.http_status(), 401);
  EXPECT_EQ(to_text_copy(refused).http_status(), 401);
  // A status that is merely written in the message is not parsed out of it.
  EXPECT_EQ(Error::network("HTTP status 401").http_status(), std::nullopt);
  EXPECT_NE(refused, Error::network(refused.message())) << "the status is part of the error";
}

// Values and errors both convert implicitly, so a function can return either one directly.
TEST(ResultTest, CarriesValueOrError) {
  Result<int> good = 4;
  // ASSERT rather than EXPECT, because the next line reads the value and must not run on a failed
  // result.
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 4);
  Result<int> bad = Error::validation("nope");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "Validation error: nope");
  EXPECT_EQ(bad.value_or(7), 7);
  // A default-constructed Status means success; a failed one is made from an Error.
  Status fine;
  EXPECT_TRUE(fine);
  Status failed = Error::timeout("t");
  EXPECT_EQ(failed.error().kind(), ErrorKind::Timeout);
}

}  // namespace
}  // namespace orlix::error
