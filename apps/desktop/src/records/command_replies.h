// Small reply records of the commands: privacy settings, personal records, CSV exports, the stop-and-transcribe
// reply, and the sub-records that the dashboard and Ask features write into larger replies under keys they
// choose:
//   json::ObjectWriter stats(out);
//   json::write(stats.key("tasks"), ActivityTrend{12, 50.0F, "up"});   // "tasks":{"count":12,...}
// Members in the order declared; absent values as null; floats at 32-bit precision, null when not finite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::records {

// The reply of get_privacy_config and update_privacy_config.
struct PrivacyConfigResponse {
  bool redact_mode = false;
  bool disable_memory = false;
  bool confirm_api_calls = false;
  bool offline_only = false;
  std::uint32_t log_retention_days = 0;
};

// One personal record, as get_current_prs, get_recent_prs and get_exercise_prs list them.
struct PRResponse {
  std::int64_t id = 0;
  std::int64_t exercise_id = 0;
  std::string record_type;
  float value = 0;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<std::int64_t> set_id;
  std::string achieved_at;
  std::optional<float> improvement_percent;
};

// The reply of export_tasks_csv, export_prs_csv and export_workouts_csv: the whole document and a file name.
struct CsvExportResponse {
  std::string csv;
  std::uint64_t row_count = 0;
  std::string filename;
};

// The reply of stop_and_transcribe and stop_and_append; `Transcript` is the capture pipeline's transcription
// record, written in place by its own declaration.
template <class Transcript>
struct RecordingTranscriptionResponse {
  std::string file_path;
  std::uint64_t duration_ms = 0;
  Transcript transcription;
  std::int64_t note_id = 0;
};

struct ActivityTrend {
  std::uint32_t count = 0;
  float change_percent = 0;
  std::string trend;
};

struct CompletionRatePoint {
  std::string date;
  float rate = 0;
};

struct ActivityStreaks {
  std::uint32_t task_completion = 0;
  std::uint32_t workout = 0;
  std::uint32_t note_taking = 0;
};

// One memory of the Ask snapshot (recent, scoped and searched captures).
struct MemoryCapture {
  std::int64_t id = 0;
  std::string title;
  std::string captured_at;
  std::string kind;
  std::optional<std::string> summary;
  std::string excerpt;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::PrivacyConfigResponse> {
  using T = records::PrivacyConfigResponse;
  static constexpr std::string_view name = "PrivacyConfigResponse";
  static constexpr auto fields = std::tuple{
      required("redactMode", &T::redact_mode),       required("disableMemory", &T::disable_memory),
      required("confirmApiCalls", &T::confirm_api_calls), required("offlineOnly", &T::offline_only),
      required("logRetentionDays", &T::log_retention_days),
  };
};

template <>
struct Record<records::PRResponse> {
  using T = records::PRResponse;
  static constexpr std::string_view name = "PRResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("exercise_id", &T::exercise_id),
      required("record_type", &T::record_type),
      required("value", &T::value),
      optional("reps", &T::reps),
      optional("weight_kg", &T::weight_kg),
      optional("set_id", &T::set_id),
      required("achieved_at", &T::achieved_at),
      optional("improvement_percent", &T::improvement_percent),
  };
};

template <>
struct Record<records::CsvExportResponse> {
  using T = records::CsvExportResponse;
  static constexpr std::string_view name = "CsvExportResponse";
  static constexpr auto fields =
      std::tuple{required("csv", &T::csv), required("row_count", &T::row_count), required("filename", &T::filename)};
};

template <class Transcript>
struct Record<records::RecordingTranscriptionResponse<Transcript>> {
  using T = records::RecordingTranscriptionResponse<Transcript>;
  static constexpr std::string_view name = "RecordingTranscriptionResponse";
  static constexpr auto fields = std::tuple{required("filePath", &T::file_path),
                                            required("durationMs", &T::duration_ms),
                                            required("transcription", &T::transcription),
                                            required("noteId", &T::note_id)};
};

template <>
struct Record<records::ActivityTrend> {
  using T = records::ActivityTrend;
  static constexpr std::string_view name = "ActivityTrend";
  static constexpr auto fields = std::tuple{required("count", &T::count),
                                            required("change_percent", &T::change_percent), required("trend", &T::trend)};
};

template <>
struct Record<records::CompletionRatePoint> {
  using T = records::CompletionRatePoint;
  static constexpr std::string_view name = "CompletionRatePoint";
  static constexpr auto fields = std::tuple{required("date", &T::date), required("rate", &T::rate)};
};

template <>
struct Record<records::ActivityStreaks> {
  using T = records::ActivityStreaks;
  static constexpr std::string_view name = "ActivityStreaks";
  static constexpr auto fields = std::tuple{required("task_completion", &T::task_completion),
                                            required("workout", &T::workout),
                                            required("note_taking", &T::note_taking)};
};

template <>
struct Record<records::MemoryCapture> {
  using T = records::MemoryCapture;
  static constexpr std::string_view name = "MemoryCapture";
  static constexpr auto fields = std::tuple{required("id", &T::id),
                                            required("title", &T::title),
                                            required("captured_at", &T::captured_at),
                                            required("kind", &T::kind),
                                            optional("summary", &T::summary),
                                            required("excerpt", &T::excerpt)};
};

}  // namespace orlix::json
