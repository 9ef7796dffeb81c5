/*
 * Builds the recent briefing in two layers. The gathering step reads notes, counts and focus tasks
 * into one evidence value, from which a complete reply can be made without a model; a generated
 * briefing is then laid over that reply, section by section, where its text and citations hold up.
 * Citations are checked against the evidence's sources, which are exactly the rows whose entries
 * went into the context text, so both must come from the same build_recent_context call. The hash
 * of that context is the fingerprint, and it feeds the idempotency key.
 */
#include "ask/recent_briefing.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ask/match_text.h"
#include "notes/owner_scope.h"
#include "orlix/core/local_time.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "orlix/sync/digest.h"
#include "orlix/tasks/repository/task_repo.h"
#include "records/parsed_text.h"

namespace orlix::ask {
namespace {

using db::NoteSearchDocument;

// Limits in characters, not bytes, each passed to clean_evidence_text for one kind of text.
constexpr std::size_t kTopicTitle = 100, kTopicSummary = 360, kAttentionText = 220, kContextTitle = 120,
                      kContextSummary = 360, kSourceTitle = 120, kSourceSummary = 360, kFocusTitle = 160;
constexpr std::size_t kMaxContextRows = 24;
// Can bind before the row limit: an entry with five long attention points reaches about 1,700
// characters, so 24 of them would exceed 30,000.
constexpr std::size_t kMaxContextChars = 30'000;
// Shared by topics, attention points and focus tasks, in the local as well as the generated lists.
constexpr std::size_t kMaxListed = 5;

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // The call to next moves pos past one code point, so "é" counts once although it takes two
  // bytes. The loop has no other step that advances pos.
  for (std::size_t pos = 0; pos < text.size(); ++n) (void)text::utf8::next(text, pos);
  return n;
}

void push_attention_point(std::vector<records::BriefingAttentionPoint>& points, std::set<std::string>& seen,
                          std::string_view kind, std::string_view text, std::int64_t note_id) {
  // Cleaning comes first, so that the length check and the duplicate check see the text as it will
  // be shown.
  std::string cleaned = clean_evidence_text(text, kAttentionText);
  if (cleaned.size() < 4) return;
  // The key leaves out the kind: a text recorded first as a decision and later as a risk is kept
  // once, as the decision, citing the first note.
  if (!seen.insert(text::to_lowercase(cleaned)).second) return;
  points.push_back({std::string(kind), std::move(cleaned), {note_id}});
}

// The array under `key`, or under `fallback` when `key` is absent.
const nlohmann::json* array_at(const nlohmann::json& object, const char* key, const char* fallback = nullptr) {
  auto it = object.find(key);
  // The fallback covers an absent key only. If `key` is present but holds no array, the result is
  // null even when `fallback` has one. The returned pointer borrows from `object`.
  if (it == object.end() && fallback != nullptr) it = object.find(fallback);
  if (it == object.end() || !it->is_array()) return nullptr;
  return &*it;
}

void points_of_row(const NoteSearchDocument& row, std::vector<records::BriefingAttentionPoint>& points,
                   std::set<std::string>& seen) {
  // The order of the sections below matters, because callers cut the list and duplicates keep
  // their first kind: decisions go before action items, then task proposals, then risks.
  if (!row.metadata) return;
  // The last argument turns parse exceptions off; malformed metadata comes back as a discarded
  // value and the row simply adds no points.
  const auto metadata = nlohmann::json::parse(*row.metadata, nullptr, false);
  if (metadata.is_discarded() || !metadata.is_object()) return;
  if (const auto* decisions = array_at(metadata, "decisions")) {
    for (const auto& d : *decisions) {
      if (d.is_string()) push_attention_point(points, seen, "decision", d.get_ref<const std::string&>(), row.id);
    }
  }
  if (const auto* items = array_at(metadata, "actionItems", "action_items")) {
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      auto value = item.find("text");
      // "task" is read only when "text" is absent, not when "text" has the wrong type.
      if (value == item.end()) value = item.find("task");
      // The type check has to precede get_ref, which throws when the value is not a string.
      if (value != item.end() && value->is_string()) {
        push_attention_point(points, seen, "commitment", value->get_ref<const std::string&>(), row.id);
      }
    }
  }
  if (const auto* proposals = array_at(metadata, "taskProposals", "task_proposals")) {
    for (const auto& proposal : *proposals) {
      if (!proposal.is_object()) continue;
      const auto value = proposal.find("text");
      if (value != proposal.end() && value->is_string()) {
        push_attention_point(points, seen, "follow_up", value->get_ref<const std::string&>(), row.id);
      }
    }
  }
  if (const auto debrief = metadata.find("debrief"); debrief != metadata.end() && debrief->is_object()) {
    if (const auto* risks = array_at(*debrief, "risks")) {
      for (const auto& risk : *risks) {
        if (risk.is_string()) push_attention_point(points, seen, "risk", risk.get_ref<const std::string&>(), row.id);
      }
    }
  }
}

std::string_view type_name(db::NoteType type) { return db::enum_text(type); }

std::string priority_name(tasks::TaskPriority priority) { return std::string(db::enum_text(priority)); }

}  // namespace

std::string clean_evidence_text(std::string_view input, std::size_t max) {
  if (max == 0) return {};
  // White space is collapsed before the length is measured, so runs of blanks in a note do not use
  // up the limit.
  std::string collapsed = text::collapse_white_space(input);
  std::string out;
  out.reserve(collapsed.size());
  for (char c : collapsed) {
    // Angle brackets become the look-alike quotation marks ‹ and ›, so no markup tag survives in
    // the text. Going byte by byte is correct because neither ASCII bracket can occur inside a
    // multi-byte UTF-8 sequence. Each swap is one character for one, so the character count does
    // not change.
    if (c == '<') {
      out += "\u2039";
    } else if (c == '>') {
      out += "\u203A";
    } else {
      out += c;
    }
  }
  return char_count(out) > max ? ask::truncate_chars(out, max) : out;
}

std::string_view evidence_text(const NoteSearchDocument& row) {
  // A summary of nothing but white space counts as missing and falls through to the transcription.
  // The returned view points into `row`, which must outlive it unchanged.
  if (row.summary) {
    const auto summary = text::trim_white_space(*row.summary);
    if (!summary.empty()) return summary;
  }
  return text::trim_white_space(row.transcription_text);
}

std::vector<records::BriefingTopic> local_topics(std::span<const NoteSearchDocument> rows) {
  std::vector<records::BriefingTopic> topics;
  std::set<std::string> seen;
  for (const auto& row : rows) {
    if (topics.size() >= kMaxListed) break;
    const auto evidence = evidence_text(row);
    // Checked before the title is recorded, so a row without text does not block a later row of
    // the same title.
    if (evidence.empty()) continue;
    std::string title = clean_evidence_text(row.title, kTopicTitle);
    // Titles are compared in lower case after the cut: "Standup" and "standup" give one topic,
    // which cites only the first row.
    if (title.empty() || !seen.insert(text::to_lowercase(title)).second) continue;
    topics.push_back({std::move(title), clean_evidence_text(evidence, kTopicSummary), {row.id}});
  }
  return topics;
}

std::vector<records::BriefingAttentionPoint> local_attention_points(std::span<const NoteSearchDocument> rows) {
  std::vector<records::BriefingAttentionPoint> points;
  std::set<std::string> seen;
  for (const auto& row : rows) {
    points_of_row(row, points, seen);
    // Tested after a whole row, so the list may pass 12 here. Points are only appended, so
    // stopping early does not change the first five, which are what is returned.
    if (points.size() >= 12) break;
  }
  if (points.size() > kMaxListed) points.resize(kMaxListed);
  return points;
}

std::pair<std::string, std::size_t> build_recent_context(std::span<const NoteSearchDocument> rows) {
  std::string context;
  std::size_t context_chars = 0;
  std::size_t used = 0;
  for (const auto& row : rows) {
    const auto evidence = evidence_text(row);
    // Skipped rows are not counted in `used`.
    if (evidence.empty()) continue;
    std::string structured;
    // Each call starts with an empty set of seen texts, so a point shared by two notes appears in
    // both entries, while the briefing's own list shows it once.
    const auto points = local_attention_points(std::span(&row, 1));
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Two points give a line such as "Structured evidence: decision: Ship it | risk: Late
      // parts".
      structured += i == 0 ? "\nStructured evidence: " : " | ";
      structured += points[i].kind + ": " + points[i].text;
    }
    std::string entry = fmt::format("[note_id={}] [date={}] [type={}]\nTitle: {}\n\nSummary: {}{}\n\n", row.id,
                                    time::format_date(time::Date(std::chrono::floor<std::chrono::days>(row.created_at))),
                                    type_name(row.note_type), clean_evidence_text(row.title, kContextTitle),
                                    clean_evidence_text(evidence, kContextSummary), structured);
    const std::size_t entry_chars = char_count(entry);
    // Entries go in whole or not at all, and the first that does not fit ends the loop: at 29,500
    // characters an entry of 600 stops it, even if a later one were shorter.
    if (context_chars + entry_chars > kMaxContextChars) break;
    context += entry;
    context_chars += entry_chars;
    // This equals the length of a leading run of `rows` only if no row was skipped as blank. The
    // caller relies on that and filters blank rows beforehand.
    ++used;
  }
  return {std::move(context), used};
}

AskResult<RecentBriefingEvidence> gather_recent_briefing_evidence(db::ConnectionPool& pool, const time::Clock& clock,
                                                                  std::string_view owner_key,
                                                                  std::span<const std::string> owner_aliases,
                                                                  std::int64_t user_id, std::uint8_t days) {
  // Runs before this function takes a connection of its own; a failure here ends the gathering
  // before any note is read.
  if (auto adopted = notes::ensure_local_owner_scope(pool, owner_key, owner_aliases); !adopted) {
    return store_failure(adopted.error());
  }
  // Read once, so that the window, the overdue test and the generation time all refer to the same
  // instant.
  const time::Timestamp now = clock.now();
  // A rolling window, not one that starts at midnight: 7 days are 604,800 seconds back from now.
  const time::Timestamp window_start = now - std::chrono::seconds(86'400LL * days);
  auto conn = pool.acquire();
  if (!conn) return store_failure(conn.error());

  const db::NoteRepository notes(clock);
  auto listed = notes.list_search_documents_filtered(
      **conn, owner_key,
      {.limit = 80, .created_since = window_start, .excerpts_only = true, .read_embedding = false});
  if (!listed) return store_failure(listed.error());
  std::vector<NoteSearchDocument> kept;
  for (auto& row : *listed) {
    // Dropping rows without text here is what lets `used` serve as a prefix length further down.
    if (!evidence_text(row).empty()) kept.push_back(std::move(row));
  }

  // The counts run one after another on this connection; they read the same snapshot of a quiet database.
  const db::Condition scope[] = {
      {"notes.deleted_at IS NULL", {}},
      {"notes.owner_key = ?", {std::string(owner_key)}},
      {"notes.created_at >= ?", {db::encode_field(window_start)}},
      {"EXISTS (SELECT 1 FROM transcriptions t WHERE t.id = notes.transcription_id"
       " AND (notes.summary <> '' OR t.text <> ''))",
       {}},
  };
  RecentBriefingEvidence evidence;
  // The counts run in the database over the whole window, so they are not held to the 80 listed
  // rows and can exceed the number of sources.
  auto captures = notes.count_where(**conn, scope);
  if (!captures) return store_failure(captures.error());
  auto meetings = notes.count_by_type(**conn, scope, db::NoteType::Meeting);
  if (!meetings) return store_failure(meetings.error());
  auto workouts = notes.count_by_type(**conn, scope, db::NoteType::Workout);
  if (!workouts) return store_failure(workouts.error());
  auto task_notes = notes.count_by_type(**conn, scope, db::NoteType::Task);
  if (!task_notes) return store_failure(task_notes.error());
  evidence.counts = {*captures, *meetings, *workouts, *task_notes};

  const std::span<const NoteSearchDocument> candidates(kept.data(), std::min(kept.size(), kMaxContextRows));
  auto [context, used] = build_recent_context(candidates);
  // Only rows that made it into the context become sources, so a generated briefing can cite
  // nothing it was not given.
  const auto sources = candidates.first(used);
  for (const auto& row : sources) {
    const auto text = evidence_text(row);
    evidence.sources.push_back({row.id, clean_evidence_text(row.title, kSourceTitle),
                                text.empty() ? std::nullopt
                                             : std::optional<std::string>(clean_evidence_text(text, kSourceSummary)),
                                std::string(type_name(row.note_type)), records::utc_instant_text(row.created_at)});
  }

  // The overdue test uses the local calendar day.
  const time::Date today = time::local_date(now);
  const time::Date window_start_date(std::chrono::floor<std::chrono::days>(window_start));
  auto focus = tasks::TaskRepository(clock).list_recent_focus(**conn, user_id, owner_key, window_start,
                                                              window_start_date, kMaxListed);
  if (!focus) return store_failure(focus.error());
  for (const auto& task : *focus) {
    // With today the 10th, a due date of the 9th is labelled "recent_overdue" and one of the 10th
    // "due_today".
    evidence.focus_tasks.push_back(
        {task.id, clean_evidence_text(task.title, kFocusTitle),
         task.due_date ? std::optional<std::string>(time::format_date(*task.due_date)) : std::nullopt,
         priority_name(task.priority), task.due_date && *task.due_date < today ? "recent_overdue" : "due_today"});
  }

  // Must come before the next line moves the context away. Equal context text gives an equal
  // fingerprint.
  evidence.fingerprint = sync::sha256_hex(context);
  evidence.context = std::move(context);
  evidence.generated_at = records::utc_instant_text(now);
  // Topics and attention points are drawn from the sources, not from all the rows read, so each
  // note they cite is also listed as a source.
  evidence.topics = local_topics(sources);
  evidence.attention = local_attention_points(sources);
  evidence.days = days;
  return evidence;
}

records::RecentBriefingResponse local_recent_briefing_response(const RecentBriefingEvidence& evidence) {
  records::RecentBriefingResponse reply;
  reply.days = evidence.days;
  reply.generated_at = evidence.generated_at;
  reply.fingerprint = evidence.fingerprint;
  // Stays "local" unless merge_generated_briefing, which starts from this reply, replaces it.
  reply.synthesis = "local";
  const std::uint64_t captures = evidence.counts.captures;
  const std::size_t focus = evidence.focus_tasks.size();
  // Captures take precedence: focus tasks shape the headline only when the window holds no capture
  // at all.
  if (captures > 0) {
    reply.headline = fmt::format("Your last {} days", evidence.days);
    reply.overview = fmt::format(
        "{} meaningful capture{} in this window. Review the evidence below, or ask ORLIX to connect related threads.",
        captures, captures == 1 ? "" : "s");
  } else if (focus > 0) {
    reply.headline = "Time-sensitive work";
    reply.overview = fmt::format("{} task{} due today or newly overdue. No recent capture was found in this window.",
                                 focus, focus == 1 ? "" : "s");
  } else {
    reply.headline = "No recent captures";
    reply.overview = "Capture a note, meeting, task or workout to start a recent briefing.";
  }
  // The local overview cites the first four sources, or fewer if there are not so many.
  for (std::size_t i = 0; i < std::min<std::size_t>(4, evidence.sources.size()); ++i) {
    reply.overview_note_ids.push_back(evidence.sources[i].id);
  }
  reply.topics = evidence.topics;
  reply.attention = evidence.attention;
  reply.sources = evidence.sources;
  reply.focus_tasks = evidence.focus_tasks;
  reply.counts = evidence.counts;
  return reply;
}

std::optional<std::vector<std::int64_t>> validated_note_ids(std::span<const records::BriefingSource> sources,
                                                            std::span<const std::int64_t> cited) {
  // Text without citations counts as unsupported, so an empty list is refused and not treated as
  // valid.
  if (cited.empty() || sources.empty()) return std::nullopt;
  std::vector<std::int64_t> ids;
  for (std::int64_t id : cited) {
    const bool is_source =
        std::any_of(sources.begin(), sources.end(), [id](const records::BriefingSource& s) { return s.id == id; });
    // One unknown id rejects the whole list. With sources 1, 2 and 3, the citations 2, 2, 3 give
    // 2, 3, while 2, 9 give none.
    if (!is_source) return std::nullopt;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  // The cut comes after the check, so an unknown id in seventh place still rejects the list.
  if (ids.size() > 6) ids.resize(6);
  return ids;
}

records::RecentBriefingResponse merge_generated_briefing(const RecentBriefingEvidence& evidence,
                                                const cloud::CloudRecentBriefing& briefing,
                                                const std::string& generated_at) {
  // Starting from the complete local reply means that a section refused below keeps its local
  // content.
  records::RecentBriefingResponse reply = local_recent_briefing_response(evidence);
  const auto& sources = evidence.sources;

  std::string headline = clean_evidence_text(briefing.headline, 100);
  std::string overview = clean_evidence_text(briefing.overview, 520);
  // Headline, overview and citations are replaced together or not at all, so a generated headline
  // never stands above a local overview.
  if (auto ids = validated_note_ids(sources, briefing.overview_note_ids); ids && !headline.empty() &&
                                                                          !overview.empty()) {
    reply.headline = std::move(headline);
    reply.overview = std::move(overview);
    reply.overview_note_ids = std::move(*ids);
  }

  std::vector<records::BriefingTopic> topics;
  for (const auto& topic : briefing.topics) {
    if (topics.size() >= kMaxListed) break;
    auto ids = validated_note_ids(sources, topic.note_ids);
    // Refused topics do not count towards the five, so a later valid one can still take the place.
    if (!ids) continue;
    std::string title = clean_evidence_text(topic.title, 100);
    std::string summary = clean_evidence_text(topic.summary, 420);
    if (title.empty() || summary.empty()) continue;
    topics.push_back({std::move(title), std::move(summary), std::move(*ids)});
  }
  // Generated topics replace the local list as a whole; the two are never mixed. If none survived,
  // the local topics remain.
  if (!topics.empty()) reply.topics = std::move(topics);

  std::vector<records::BriefingAttentionPoint> points;
  for (const auto& point : briefing.attention) {
    if (points.size() >= kMaxListed) break;
    auto ids = validated_note_ids(sources, point.note_ids);
    if (!ids) continue;
    // Accepts just the four kinds that the local points use; another kind drops the point even if
    // its citations are valid.
    if (point.kind != "risk" && point.kind != "decision" && point.kind != "follow_up" && point.kind != "commitment") {
      continue;
    }
    std::string text = clean_evidence_text(point.text, 260);
    if (text.empty()) continue;
    points.push_back({point.kind, std::move(text), std::move(*ids)});
  }
  if (!points.empty()) reply.attention = std::move(points);

  // Fingerprint, counts, sources and focus tasks remain those of the evidence.
  reply.generated_at = generated_at;
  reply.synthesis = "ai";
  return reply;
}

std::string briefing_idempotency_key(std::string_view owner_key, std::uint8_t days, std::string_view fingerprint) {
  // The same owner, number of days and fingerprint give the same key, so a repeated request can be
  // recognised; a change in the context text changes it. The number of days is printed as digits,
  // so the hashed text has the form "owner:7:fingerprint".
  return "briefing-" + sync::sha256_hex(fmt::format("{}:{}:{}", owner_key, days, fingerprint));
}

}  // namespace orlix::ask
