#include "keyboard/dictation_history_commands.h"

#include <algorithm>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "keyboard/content_hash.h"
#include "keyboard/frontmost_app.h"
#include "notes/note_commands.h"
#include "orlix/ai/processor.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/dictations.h"
#include "orlix/json/writer.h"

namespace orlix::keyboard {
namespace {

using records::DictationAppSummary;
using records::DictationEntry;
using Kind = KeyboardFailureKind;

constexpr std::string_view kPipelineVersion = "v1";
constexpr std::int64_t kNanosPerDay = 86'400'000'000'000;

KeyboardFailure failed(std::string_view what, const error::Error& e) {
  return KeyboardFailure(Kind::Store, fmt::format("{}: {}", what, e.to_string()));
}

// The owner-scope claim; the notes room's failure is the store's, with its text.
KeyboardResult<std::string> claimed_owner(const app::AppState& state) {
  auto owner = notes::claim_owner_scope(state);
  if (!owner) return failure_as(Kind::Store, owner.error());
  return std::move(*owner);
}

std::optional<std::string> model_name(const app::AppState& state) {
  auto processor = state.ai_processor()->read();
  if (!*processor) return std::nullopt;
  return (*processor)->model_name();
}

std::optional<std::string> rules_text(const std::optional<std::vector<std::string>>& rules) {
  if (!rules) return std::nullopt;
  return json::json_value_to_string(json::Value(*rules));
}

std::vector<records::DictationEntry> entries_of(const std::vector<db::dictation::Model>& rows) {
  std::vector<records::DictationEntry> entries;
  entries.reserve(rows.size());
  for (const auto& row : rows) entries.push_back(records::dictation_entry_from(row));
  return entries;
}

// now - days, or none when the instant falls outside the timestamps' range.
std::optional<time::Timestamp> cutoff_days_before(time::Timestamp now, std::int64_t days) {
  const __int128 cutoff = static_cast<__int128>(now.time_since_epoch().count()) -
                          static_cast<__int128>(days) * static_cast<__int128>(kNanosPerDay);
  if (cutoff < std::numeric_limits<std::int64_t>::min() || cutoff > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return time::Timestamp(std::chrono::nanoseconds(static_cast<std::int64_t>(cutoff)));
}

}  // namespace

KeyboardResult<records::DictationEntry> save_dictation(const app::AppHandle& app, const SaveDictationInput& input) {
  const app::AppState& state = *app.state;
  auto owner = claimed_owner(state);
  if (!owner) return owner.error();
  const records::FrontmostAppInfo focused = frontmost_app_info(app.platform.desktop_input);
  const db::NewDictation row{
      .raw_text = input.raw_text,
      .formatted_text = input.formatted_text,
      .content_type = input.content_type,
      .confidence = input.confidence,
      .recipient = input.recipient,
      .subject = input.subject,
      .language = input.language,
      .content_hash = compute_content_hash(input.raw_text, input.formatted_text, input.content_type),
      .source_app = focused.name,
      .source_bundle_id = focused.bundle_id,
      .pipeline_version = std::string(kPipelineVersion),
      .rules_applied = rules_text(input.rules_applied),
      .model = model_name(state)};
  auto conn = state.db()->acquire();
  if (!conn) return failed("Failed to save dictation", conn.error());
  auto saved = db::DictationRepository(state.clock()).save(**conn, *owner, row);
  if (!saved) return failed("Failed to save dictation", saved.error());
  return records::dictation_entry_from(*saved);
}

KeyboardResult<std::vector<records::DictationEntry>> list_dictations(const app::AppState& state,
                                                                     const DictationPage& page) {
  auto owner = claimed_owner(state);
  if (!owner) return owner.error();
  std::optional<std::string_view> fragment;
  if (page.query && !text::is_blank(*page.query)) fragment = text::trim_white_space(*page.query);
  auto conn = state.db()->acquire();
  if (!conn) return failed("Failed to list dictations", conn.error());
  auto rows = db::DictationRepository(state.clock())
                  .list(**conn, *owner, fragment, page.limit.value_or(kDefaultDictationPage), page.offset.value_or(0));
  if (!rows) return failed("Failed to list dictations", rows.error());
  return entries_of(*rows);
}

KeyboardResult<std::uint64_t> clear_old_dictations(const app::AppState& state, std::int64_t days) {
  auto owner = claimed_owner(state);
  if (!owner) return owner.error();
  const auto cutoff = cutoff_days_before(state.clock().now(), days);
  if (!cutoff) {
    return KeyboardFailure(Kind::InvalidInput,
                           fmt::format("Failed to clear old dictations: the cut-off of {} days is out of range", days));
  }
  auto conn = state.db()->acquire();
  if (!conn) return failed("Failed to clear old dictations", conn.error());
  auto deleted = db::DictationRepository(state.clock()).delete_created_before(**conn, *owner, *cutoff);
  if (!deleted) return failed("Failed to clear old dictations", deleted.error());
  return *deleted;
}

KeyboardResult<bool> delete_dictation(const app::AppState& state, std::int64_t id) {
  auto owner = claimed_owner(state);
  if (!owner) return owner.error();
  auto conn = state.db()->acquire();
  if (!conn) return failed("Failed to delete dictation", conn.error());
  auto deleted = db::DictationRepository(state.clock()).delete_by_id(**conn, *owner, id);
  if (!deleted) return failed("Failed to delete dictation", deleted.error());
  return *deleted;
}

KeyboardResult<std::vector<records::DictationAppSummary>> list_dictation_apps(const app::AppState& state,
                                                                              std::optional<std::uint64_t> limit) {
  auto owner = claimed_owner(state);
  if (!owner) return owner.error();
  auto conn = state.db()->acquire();
  if (!conn) return failed("Failed to list dictation apps", conn.error());
  auto rows = db::DictationRepository(state.clock())
                  .list_with_source_app(**conn, *owner, limit.value_or(kDefaultDictationAppRows));
  if (!rows) return failed("Failed to list dictation apps", rows.error());

  // Rows come newest first, so the first row of a key names its group.
  std::vector<records::DictationAppSummary> groups;
  std::map<std::string, std::size_t> group_of_key;
  for (const auto& row : *rows) {
    const std::string key = row.source_bundle_id ? "b:" + *row.source_bundle_id : "n:" + row.source_app.value_or("");
    auto [it, added] = group_of_key.try_emplace(key, groups.size());
    if (added) {
      groups.push_back({.name = row.source_app.value_or(""), .bundle_id = row.source_bundle_id, .count = 1});
    } else {
      ++groups[it->second].count;
    }
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const records::DictationAppSummary& a, const records::DictationAppSummary& b) { return a.count > b.count; });
  return groups;
}

}  // namespace orlix::keyboard
