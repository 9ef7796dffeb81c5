// The note commands of the front end: the note list page by page (optionally of one type or through the
// full-text index), quick search with snippets, one note with its timed transcript, the metadata and type
// edits, and the deletion of a note with what was derived from it. Every command works in the current owner's
// scope, after the owner-scope claim; none emits an event but delete_note.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "auth_store/auth_store.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "notes/note_commands.h"
#include "notes/note_deletion.h"
#include "notes/note_edits.h"
#include "notes/note_pages.h"
#include "notes/note_search.h"
#include "capture/note_segments.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/enum_texts.h"

namespace orlix::commands {

namespace {

constexpr std::uint64_t kDefaultPageSize = 50;

// The note-type filter of the list: none, or one type named exactly (after trimming).
Outcome<std::optional<db::NoteType>> parse_note_type_filter(const std::optional<std::string>& text) {
  if (!text) return std::optional<db::NoteType>();
  const std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty() || trimmed == "all") return std::optional<db::NoteType>();
  auto type = db::parse_enum<db::NoteType>(trimmed);
  if (!type) return CommandError("Invalid note type filter: " + std::string(trimmed));
  return std::optional<db::NoteType>(*type);
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

Reply get_notes(const CommandCall& call) {
  auto page = optional_arg<std::uint64_t>(call, "page");
  if (!page) return page.error();
  auto limit = optional_arg<std::uint64_t>(call, "limit");
  if (!limit) return limit.error();
  auto query = optional_arg<std::string>(call, "query");
  if (!query) return query.error();
  auto note_type = optional_arg<std::string>(call, "noteType");
  if (!note_type) return note_type.error();

  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  auto filter = parse_note_type_filter(*note_type);
  if (!filter) return filter.error();
  const std::uint64_t page_size = limit->value_or(kDefaultPageSize);
  const std::uint64_t offset = saturating_product(page->value_or(0), page_size);

  const std::string_view trimmed = *query ? text::trim_white_space(**query) : std::string_view();
  auto found = notes::note_page(state, *owner_key, {.query = trimmed, .limit = page_size, .offset = offset, .type = *filter});
  if (!found) return room_error(found.error());
  auto responses = notes::note_responses(state, std::move(*found));
  if (!responses) return room_error(responses.error());
  return records::JsonText{notes::note_response_list_json(*responses)};
}

Reply search_notes(const CommandCall& call) {
  auto query = require_string(call, "query");
  if (!query) return query.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  auto hits = notes::search_notes(state, *owner_key, *query);
  if (!hits) return room_error(hits.error());
  return records::JsonText{notes::search_hit_list_json(*hits)};
}

// The note as its NoteResponse, or JSON null when the owner has no such live note with transcription data.
Reply note_reply(const notes::NoteResult<std::optional<notes::types::NoteResponse>>& note) {
  if (!note) return room_error(note.error());
  if (!*note) return records::JsonText::null();
  return records::JsonText{notes::types::note_response_to_json(**note)};
}

Reply get_note(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  return note_reply(notes::find_note_response(state, *owner_key, *id));
}

Reply get_note_segments(const CommandCall& call) {
  auto note_id = require_arg<std::int64_t>(call, "noteId");
  if (!note_id) return note_id.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  auto conn = state.db()->acquire();
  if (!conn) return conn.error();
  auto segments = capture::note_segments(**conn, *owner_key, *note_id);
  if (!segments) return room_error(segments.error());
  std::string out;
  notes::types::json_write_segment_list(out, *segments);
  return records::JsonText{std::move(out)};
}

Reply update_note_metadata(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto metadata = optional_arg<std::string>(call, "metadata");
  if (!metadata) return metadata.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  const auto text = *metadata ? std::optional<std::string_view>(**metadata) : std::nullopt;
  return note_reply(notes::update_note_metadata(state, *owner_key, *id, text));
}

// The six note types, named in any letter case (full Unicode lower-casing); white space is not trimmed.
std::optional<db::NoteType> note_type_of(std::string_view text) {
  auto type = db::parse_enum<db::NoteType>(text::to_lowercase(text));
  if (!type) return std::nullopt;
  return *type;
}

Reply update_note_type(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  auto note_type = require_string(call, "noteType");
  if (!note_type) return note_type.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  const auto type = note_type_of(*note_type);
  if (!type) return CommandError("Invalid note type");
  return note_reply(notes::update_note_type(state, *owner_key, *id, *type));
}

Reply delete_note(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "id");
  if (!id) return id.error();
  const app::AppState& state = *call.app.state;
  auto owner_key = notes::claim_owner_scope(state);
  if (!owner_key) return room_error(owner_key.error());
  if (auto deleted = notes::delete_note_with_derived(state, *owner_key, *id); !deleted) {
    return room_error(deleted.error());
  }
  (void)call.app.platform.events.emit("tasks-updated", json::Value(nullptr));
  (void)call.app.platform.events.emit("workouts-updated", json::Value(nullptr));
  return records::JsonText::null();
}

}  // namespace

void register_note_commands(CommandRegistry& registry) {
  // get_notes {page?, limit?, query?, noteType?} -> the owner's notes, newest first or best match first.
  registry.add("get_notes", on_blocking_pool<get_notes>);
  // search_notes {query} -> at most 50 hits with snippet and similarity, best first.
  registry.add("search_notes", on_blocking_pool<search_notes>);
  // get_note {id} -> the note, or null when the owner has no such live note.
  registry.add("get_note", on_blocking_pool<get_note>);
  // get_note_segments {noteId} -> the timed transcript; "Note not found" for a missing note.
  registry.add("get_note_segments", on_blocking_pool<get_note_segments>);
  // update_note_metadata {id, metadata?} -> the note with its metadata replaced as sent.
  registry.add("update_note_metadata", on_blocking_pool<update_note_metadata>);
  // update_note_type {id, noteType} -> the note of its new type; "Invalid note type" otherwise.
  registry.add("update_note_type", on_blocking_pool<update_note_type>);
  // delete_note {id} -> null; the note, its tasks and workouts, then "tasks-updated" and "workouts-updated".
  registry.add("delete_note", on_blocking_pool<delete_note>);
}

}  // namespace orlix::commands
