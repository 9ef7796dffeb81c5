#include "enrichment/ai_note_tags.h"

#include <map>
#include <set>
#include <string>

#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"

namespace orlix::enrichment {
namespace {

constexpr std::string_view kTagsTarget = "orlix_desktop::commands::notes";

// Compared as the tags table would store it (trimmed and cut), so two proposals that become one stored tag are
// one proposal.
std::string normalized_tag_name(std::string_view name) {
  return text::to_ascii_lowercase(db::tags::stored_tag_name(name));
}

// The ids of the tags linked to the note: a tag that two proposals resolve to is linked once, instead of asking
// the database to refuse the second link.
using LinkedTagIds = std::set<std::int64_t>;

// How the warnings of one tag sync name its note: "... {fetch} 7: ..." and "... from {noun} 7: ...".
struct TagSyncWords {
  std::string_view fetch;  // "while syncing note", "for dictation note"
  std::string_view noun;   // "note", "dictation note"
};

TagSyncWords tag_sync_words(TagSyncNote named) {
  if (named == TagSyncNote::DictationNote) return {"for dictation note", "dictation note"};
  return {"while syncing note", "note"};
}

}  // namespace

TagSyncCounts sync_ai_note_tags(db::Connection& conn, const db::TagRepository& tags, std::int64_t note_id,
                                std::span<const ai::Tag> proposed, TagSyncNote named) {
  const TagSyncWords words = tag_sync_words(named);
  std::map<std::string, std::string> wanted;  // normalised name -> trimmed name as first proposed
  for (const ai::Tag& tag : proposed) {
    if (tag.confidence < kMinTagConfidence) continue;
    std::string key = normalized_tag_name(tag.name);
    if (key.empty()) continue;
    wanted.try_emplace(std::move(key), std::string(db::tags::stored_tag_name(tag.name)));
  }

  std::map<std::string, db::tag::Model> linked;  // a later tag of the same normalised name replaces an earlier one
  LinkedTagIds linked_ids;
  if (auto current = tags.list_for_note(conn, note_id); !current) {
    log::warn(kTagsTarget, "Failed to fetch existing tags {} {}: {}", words.fetch, note_id, current.error().to_string());
  } else {
    for (auto& tag : *current) {
      linked_ids.insert(tag.id);
      std::string key = normalized_tag_name(tag.name);
      linked.insert_or_assign(std::move(key), std::move(tag));
    }
  }

  TagSyncCounts counts;
  for (const auto& [key, tag] : linked) {
    if (wanted.contains(key)) continue;
    if (auto removed = tags.remove_from_note(conn, note_id, tag.id); removed) {
      ++counts.removed;
    } else {
      log::warn(kTagsTarget, "Failed to remove stale tag '{}' from {} {}: {}", log::untrusted(tag.name), words.noun,
                note_id, removed.error().to_string());
    }
  }
  for (const auto& [key, name] : wanted) {
    if (linked.contains(key)) continue;
    auto tag = tags.get_or_create(conn, name, std::nullopt);
    if (!tag) {
      log::warn(kTagsTarget, "Failed to create/get tag '{}' for {} {}: {}", log::untrusted(name), words.noun, note_id,
                tag.error().to_string());
      continue;
    }
    if (linked_ids.contains(tag->id)) continue;
    if (auto attached = tags.attach_to_note(conn, note_id, tag->id); attached) {
      linked_ids.insert(tag->id);
      ++counts.linked;
    } else {
      log::warn(kTagsTarget, "Failed to attach tag '{}' to {} {}: {}", log::untrusted(name), words.noun, note_id,
                attached.error().to_string());
    }
  }
  return counts;
}

std::size_t add_ai_note_tags(db::Connection& conn, const db::TagRepository& tags, std::int64_t note_id,
                             std::span<const ai::Tag> proposed) {
  std::set<std::string> seen;
  LinkedTagIds linked_ids;
  if (auto current = tags.list_for_note(conn, note_id)) {
    for (const auto& tag : *current) {
      seen.insert(normalized_tag_name(tag.name));
      linked_ids.insert(tag.id);
    }
  }
  std::size_t added = 0;
  for (const ai::Tag& tag : proposed) {
    if (!(tag.confidence >= kMinTagConfidence)) continue;
    const std::string_view name = db::tags::stored_tag_name(tag.name);
    if (name.empty() || seen.contains(text::to_ascii_lowercase(name))) continue;
    auto stored = tags.get_or_create(conn, name, std::nullopt);
    if (!stored) {
      log::warn(kTagsTarget, "Failed to resolve an AI tag while preserving user tags note_id={} tag={} error={}",
                note_id, log::untrusted(name), stored.error().to_string());
      continue;
    }
    if (linked_ids.contains(stored->id)) continue;
    if (auto attached = tags.attach_to_note(conn, note_id, stored->id); attached) {
      linked_ids.insert(stored->id);
      ++added;
    } else {
      log::warn(kTagsTarget, "Failed to add an AI tag while preserving user tags note_id={} tag={} error={}", note_id,
                log::untrusted(name), attached.error().to_string());
    }
  }
  return added;
}

}  // namespace orlix::enrichment
