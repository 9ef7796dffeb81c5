/*
 * Pins the exact JSON text of the reply records, so that a renamed key, a changed key order or a
 * dropped null shows up as a failed string comparison. Most texts come from reply_body and are
 * built while the case table is being filled; the loop after it only compares. The dashboard
 * sub-records are instead written one after another into an object that stays open around them.
 * Two further tests start from database rows and pass them through set_response or list_response
 * first, which also pins the columns that reach the reply.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/command_replies.h"
#include "records/list_response.h"
#include "records/recent_briefing_response.h"
#include "records/json_text.h"
#include "records/set_response.h"
#include "orlix/json/writer.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;

// A stand-in for the capture pipeline's transcription record, written in place by its own declaration.
struct FakeTranscript {
  std::string text;
};

}  // namespace
}  // namespace orlix::records

// An explicit specialization must stand in a namespace that encloses orlix::json, so
// orlix::records is closed before it and reopened after it. It must also come before the first use
// that needs it, the RecordingTranscriptionResponse<FakeTranscript> case below.
template <>
struct orlix::json::Record<orlix::records::FakeTranscript> {
  using T = orlix::records::FakeTranscript;
  static constexpr std::string_view name = "FakeTranscript";
  static constexpr auto fields = std::tuple{required("text", &T::text)};
};

namespace orlix::records {
namespace {

// Fills the record by position, so the values must follow the declaration order of its members.
// All lists have an element and the four counts differ (5, 1, 2, 0), so a swap shows in the
// expected text. The two nullopt values come out as "summary":null and "dueDate":null.
RecentBriefingResponse full_briefing() {
  return {7,
          "2025-03-04T09:00:00+00:00",
          "fp",
          "synth",
          "head",
          "over",
          {3, 4},
          {{"Atlas", "ship", {3}}},
          {{"deadline", "Due today", {4}}},
          {{3, "Kick-off", std::nullopt, "meeting", "2025-03-03"}},
          {{9, "Send plan", std::nullopt, "high", "pending"}},
          {5, 1, 2, 0}};
}

TEST(ReplyRecordsText, GoldenTexts) {
  struct Case {
    const char* name;
    // Owns the finished text, which also makes the later comparison with a const char* one of
    // contents rather than of pointers.
    std::string written;
    const char* expected;
  };
  // Must be declared outside the block: the writer appends to this string, and the case table
  // reads it after the writer is gone.
  std::string trends;
  {
    json::ObjectWriter stats(trends);
    // key() writes the member name and hands back the place for its value, so the key and the
    // value must be written as a pair and in the order expected below.
    json::write(stats.key("tasks"), ActivityTrend{12, 50.0F, "up"});
    json::write(stats.key("completion_rate"), std::vector<CompletionRatePoint>{{"2025-03-01", 0.5F}, {"2025-03-02", 1.0F}});
    json::write(stats.key("streaks"), ActivityStreaks{3, 0, 12});
    stats.close();
  }
  // Apart from days the members keep their defaults, which shows that empty lists are written as
  // [] and empty texts as "", not left out or turned into null.
  RecentBriefingResponse empty_briefing;
  empty_briefing.days = 3;

  // The expected texts are raw strings, so \n in them is a backslash and an n, the JSON escape of
  // the real line feed in the input. Whole floats keep a fraction (95.0F gives 95.0) while
  // integers have none, and an infinite float gives null, as JSON has no such number. In
  // list_of_values the parsed object comes back with "a" before "b", because json::Value sorts its
  // keys.
  const Case cases[] = {
      {"briefing", reply_body(full_briefing()),
       R"({"days":7,"generatedAt":"2025-03-04T09:00:00+00:00","fingerprint":"fp","synthesis":"synth","headline":"head",)"
       R"("overview":"over","overviewNoteIds":[3,4],"topics":[{"title":"Atlas","summary":"ship","noteIds":[3]}],)"
       R"("attention":[{"kind":"deadline","text":"Due today","noteIds":[4]}],)"
       R"("sources":[{"id":3,"title":"Kick-off","summary":null,"noteType":"meeting","createdAt":"2025-03-03"}],)"
       R"("focusTasks":[{"id":9,"title":"Send plan","dueDate":null,"priority":"high","status":"pending"}],)"
       R"("counts":{"captures":5,"meetings":1,"workouts":2,"taskNotes":0}})"},
      {"briefing_with_empty_lists", reply_body(empty_briefing),
       R"({"days":3,"generatedAt":"","fingerprint":"","synthesis":"","headline":"","overview":"","overviewNoteIds":[],)"
       R"("topics":[],"attention":[],"sources":[],"focusTasks":[],)"
       R"("counts":{"captures":0,"meetings":0,"workouts":0,"taskNotes":0}})"},
      {"privacy", reply_body(PrivacyConfigResponse{true, false, true, false, 30}),
       R"({"redactMode":true,"disableMemory":false,"confirmApiCalls":true,"offlineOnly":false,"logRetentionDays":30})"},
      {"personal_records",
       reply_body(std::vector<PRResponse>{
           {1, 2, "1rm", 102.5F, 3, 95.0F, 44, "2025-03-01T10:00:00+00:00", 2.5F},
           {2, 2, "weight", std::numeric_limits<float>::infinity(), std::nullopt, std::nullopt, std::nullopt, "x",
            std::nullopt}}),
       R"([{"id":1,"exercise_id":2,"record_type":"1rm","value":102.5,"reps":3,"weight_kg":95.0,"set_id":44,)"
       R"("achieved_at":"2025-03-01T10:00:00+00:00","improvement_percent":2.5},)"
       R"({"id":2,"exercise_id":2,"record_type":"weight","value":null,"reps":null,"weight_kg":null,"set_id":null,)"
       R"("achieved_at":"x","improvement_percent":null}])"},
      {"empty_list", reply_body(std::vector<PRResponse>{}), "[]"},
      {"stop_and_transcribe",
       reply_body(RecordingTranscriptionResponse<FakeTranscript>{"/rec/a.wav", 61000, {"bonjour"}, 12}),
       R"({"filePath":"/rec/a.wav","durationMs":61000,"transcription":{"text":"bonjour"},"noteId":12})"},
      {"csv_export", reply_body(CsvExportResponse{"a,b\n1,2\n", 1, "tasks.csv"}),
       R"({"csv":"a,b\n1,2\n","row_count":1,"filename":"tasks.csv"})"},
      {"dashboard_sub_records_in_a_larger_reply", trends,
       R"({"tasks":{"count":12,"change_percent":50.0,"trend":"up"},)"
       R"("completion_rate":[{"date":"2025-03-01","rate":0.5},{"date":"2025-03-02","rate":1.0}],)"
       R"("streaks":{"task_completion":3,"workout":0,"note_taking":12}})"},
      {"memory_captures",
       reply_body(std::vector<MemoryCapture>{{4, "Idea", "2025-03-01", "voice", std::nullopt, "…"}}),
       R"([{"id":4,"title":"Idea","captured_at":"2025-03-01","kind":"voice","summary":null,"excerpt":"…"}])"},
      {"absent_result_is_null", reply_body(std::optional<CsvExportResponse>{}), "null"},
      {"one_text_is_a_literal", reply_body(std::string("C:\\rec\n\"a\"")), R"("C:\\rec\n\"a\"")"},
      {"list_of_texts", reply_body(std::vector<std::string>{"fr", "en"}), R"(["fr","en"])"},
      {"list_of_values", reply_body(std::vector<json::Value>{json::Value::parse(R"({"b":1,"a":[true]})"), nullptr}),
       R"([{"a":[true],"b":1},null])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace above
    // tells which one failed.
    EXPECT_EQ(c.written, c.expected);
  }
}

TEST(ReplyRecordsText, SetResponseKeepsEveryColumnButSessionAndCreation) {
  // session_id and created_at get real values here, so either of them would be visible if it
  // slipped into the reply.
  fitness::workout_set::Model row{.id = 5, .session_id = 99, .exercise_id = 3, .set_number = 2, .reps = 8,
                                  .weight_kg = 72.5F, .rest_seconds = 90, .is_pr = true, .notes = "ok",
                                  .created_at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 2})};
  // Columns left unset are written as null, not skipped, while the two flags left unset come out
  // as false.
  EXPECT_EQ(reply_body(set_response(row)),
            R"({"id":5,"exercise_id":3,"set_number":2,"block_index":null,"block_label":null,"round_number":null,)"
            R"("sequence_number":null,"reps":8,"weight_kg":72.5,"rpe":null,"rir":null,"tempo":null,)"
            R"("duration_seconds":null,"distance_meters":null,"height_meters":null,"pace_sec_per_km":null,)"
            R"("speed_kmh":null,"split_time_seconds":null,"rest_seconds":90,"heart_rate_avg":null,)"
            R"("heart_rate_max":null,"power_watts":null,"calories":null,"cadence_rpm":null,"stroke_rate":null,)"
            R"("stroke_count":null,"swolf":null,"rowing_spm":null,"drag_factor":null,"is_warmup":false,"is_pr":true,)"
            R"("is_failed":false,"notes":"ok"})");
}

TEST(ReplyRecordsText, ListResponseTimesUsePlusZeroOffset) {
  const auto created = time::Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 8h + 30min);
  // created falls on a whole second and updated_at lies 120 ms later, so one row covers both
  // forms: 08:30:00+00:00 without a fraction and 08:30:00.120+00:00 with three digits.
  db::list::Model row{7, "Courses", db::ListType::Shopping, std::nullopt, "cart", created, created + 120ms};
  EXPECT_EQ(reply_body(list_response(row)),
            R"({"id":7,"name":"Courses","listType":"shopping","description":null,"iconEmoji":"cart",)"
            R"("createdAt":"2024-05-01T08:30:00+00:00","updatedAt":"2024-05-01T08:30:00.120+00:00"})");
  row.updated_at.reset();
  // The closing brace in the searched text also checks that updatedAt stays the last key when it
  // is null.
  EXPECT_NE(reply_body(list_response(row)).find(R"("updatedAt":null})"), std::string::npos);
}

}  // namespace
}  // namespace orlix::records
