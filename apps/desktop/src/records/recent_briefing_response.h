// The reply of get_recent_briefing and generate_recent_briefing: a synthesis of the last `days` days with its
// topics, points needing attention, sources, focus tasks and counts. The texts (dates, fingerprint, kinds,
// statuses) are filled by the briefing feature; this record fixes only their place and JSON kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"

namespace orlix::records {

struct BriefingTopic {
  std::string title;
  std::string summary;
  std::vector<std::int64_t> note_ids;
};

struct BriefingAttentionPoint {
  std::string kind;
  std::string text;
  std::vector<std::int64_t> note_ids;
};

struct BriefingSource {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string note_type;
  std::string created_at;
};

struct FocusTask {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> due_date;
  std::string priority;
  std::string status;
};

struct BriefingCounts {
  std::uint64_t captures = 0;
  std::uint64_t meetings = 0;
  std::uint64_t workouts = 0;
  std::uint64_t task_notes = 0;
};

struct RecentBriefingResponse {
  std::uint8_t days = 0;  // length of the briefing window
  std::string generated_at;
  std::string fingerprint;
  std::string synthesis;
  std::string headline;
  std::string overview;
  std::vector<std::int64_t> overview_note_ids;
  std::vector<BriefingTopic> topics;
  std::vector<BriefingAttentionPoint> attention;
  std::vector<BriefingSource> sources;
  std::vector<FocusTask> focus_tasks;
  BriefingCounts counts;
};

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::BriefingTopic> {
  using T = records::BriefingTopic;
  static constexpr std::string_view name = "BriefingTopic";
  static constexpr auto fields =
      std::tuple{required("title", &T::title), required("summary", &T::summary), required("noteIds", &T::note_ids)};
};

template <>
struct Record<records::BriefingAttentionPoint> {
  using T = records::BriefingAttentionPoint;
  static constexpr std::string_view name = "BriefingAttentionPoint";
  static constexpr auto fields =
      std::tuple{required("kind", &T::kind), required("text", &T::text), required("noteIds", &T::note_ids)};
};

template <>
struct Record<records::BriefingSource> {
  using T = records::BriefingSource;
  static constexpr std::string_view name = "BriefingSource";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("title", &T::title),
                                            optional("summary", &T::summary), required("noteType", &T::note_type),
                                            required("createdAt", &T::created_at)};
};

template <>
struct Record<records::FocusTask> {
  using T = records::FocusTask;
  static constexpr std::string_view name = "FocusTask";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("title", &T::title),
                                            optional("dueDate", &T::due_date), required("priority", &T::priority),
                                            required("status", &T::status)};
};

template <>
struct Record<records::BriefingCounts> {
  using T = records::BriefingCounts;
  static constexpr std::string_view name = "BriefingCounts";
  static constexpr auto fields = std::tuple{required("captures", &T::captures), required("meetings", &T::meetings),
                                            required("workouts", &T::workouts), required("taskNotes", &T::task_notes)};
};

template <>
struct Record<records::RecentBriefingResponse> {
  using T = records::RecentBriefingResponse;
  static constexpr std::string_view name = "RecentBriefingResponse";
  static constexpr auto fields = std::tuple{
      required("days", &T::days),
      required("generatedAt", &T::generated_at),
      required("fingerprint", &T::fingerprint),
      required("synthesis", &T::synthesis),
      required("headline", &T::headline),
      required("overview", &T::overview),
      required("overviewNoteIds", &T::overview_note_ids),
      required("topics", &T::topics),
      required("attention", &T::attention),
      required("sources", &T::sources),
      required("focusTasks", &T::focus_tasks),
      required("counts", &T::counts),
  };
};

}  // namespace orlix::json
