// The dashboard's recent briefing: the evidence of the last few days gathered from the database (notes with
// text, note counts, focus tasks), its deterministic local synthesis, and the merge of a cloud synthesis that
// may cite only the evidence's sources.
//   auto evidence = gather_recent_briefing_evidence(conn, clock, owner_key, aliases, user_id, 5);
//   if (!evidence) return evidence.error();
//   RecentBriefingResponse reply = local_recent_briefing_response(*evidence);
// Instants are written RFC 3339 in UTC with "+00:00". The gathering blocks on the database; the rest is pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/ask_failure.h"
#include "cloud/cloud_ask_result.h"
#include "records/recent_briefing_response.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::ask {

inline constexpr std::string_view kBriefingWindowMessage = "Recent briefing window must be between 3 and 7 days.";

struct RecentBriefingEvidence {
  std::string generated_at;
  std::string fingerprint;  // SHA-256 of the context text, 64 lower-case hex digits
  std::string context;      // what the cloud synthesis receives
  std::vector<records::BriefingTopic> topics;
  std::vector<records::BriefingAttentionPoint> attention;
  std::vector<records::BriefingSource> sources;
  std::vector<records::FocusTask> focus_tasks;
  records::BriefingCounts counts;
  std::uint8_t days = 0;
};

// White space runs collapsed to one space, "<" and ">" turned into "‹" and "›", and a text longer than `max`
// characters cut to `max` - 1 characters plus "…". A max of 0 gives "".
std::string clean_evidence_text(std::string_view text, std::size_t max);

// A row's summary, trimmed, when not empty; else its trimmed transcription text.
std::string_view evidence_text(const db::NoteSearchDocument& row);

std::vector<records::BriefingTopic> local_topics(std::span<const db::NoteSearchDocument> rows);
std::vector<records::BriefingAttentionPoint> local_attention_points(std::span<const db::NoteSearchDocument> rows);
// The context text and how many of `rows` it holds (at most 30,000 characters).
std::pair<std::string, std::size_t> build_recent_context(std::span<const db::NoteSearchDocument> rows);

// The evidence of the last `days` days of the owner; legacy rows are adopted first. Fails as Store with the
// failing layer's display text.
AskResult<RecentBriefingEvidence> gather_recent_briefing_evidence(db::ConnectionPool& db, const time::Clock& clock,
                                                                  std::string_view owner_key,
                                                                  std::span<const std::string> owner_aliases,
                                                                  std::int64_t user_id, std::uint8_t days);

records::RecentBriefingResponse local_recent_briefing_response(const RecentBriefingEvidence& evidence);

// The cited ids without repeats, at most 6, when every one is a source id; none otherwise or when either list
// is empty.
std::optional<std::vector<std::int64_t>> validated_note_ids(std::span<const records::BriefingSource> sources,
                                                            std::span<const std::int64_t> cited);

records::RecentBriefingResponse merge_generated_briefing(const RecentBriefingEvidence& evidence,
                                                const cloud::CloudRecentBriefing& briefing,
                                                const std::string& generated_at);

// "briefing-" and the SHA-256 of "{owner}:{days}:{fingerprint}".
std::string briefing_idempotency_key(std::string_view owner_key, std::uint8_t days, std::string_view fingerprint);

}  // namespace orlix::ask
