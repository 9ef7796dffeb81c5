// A received note written into the local tables: the note row, its transcriptions and recordings, the
// note-recording associations and the tags, with the links of the note and of each transcription and
// recording at the received revision. Runs on the transaction of its caller (the dispatch of a received
// document), which has checked that the note did not change locally.
//   auto applied = domain::apply_remote_note(doc, link, conn, scope, header, digest);
// A received recording carries no audio: its row starts with an empty file_path, and no received text ever
// becomes a path; its asset state says where the audio can be had.
// Errors: InvalidRemoteObject for a missing document, a revision beyond the signed 64-bit range, a sync id
// that is not a UUID, a link of another kind, a transcription no recording names, a primary transcription
// not among the transcriptions, a refused manifest or an unknown note type; Database for any statement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// A deletion soft-deletes the note row (updated_at and deleted_at = the header's modification time) when it
// exists and records the link when one existed; its media and tags stay. Otherwise each transcription is
// applied with the first recording that names it (recordings no transcription names are left out), the
// note is written complete (processing "completed", no embedding), its associations and tags are rebuilt,
// and tags are trimmed, cut to 80 characters and kept once each; a new tag is coloured "#737373".
DomainResult<void> apply_remote_note(const std::optional<NoteDocument>& doc,
                                     const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                     std::string_view account_scope, const SyncHeader& header,
                                     std::string_view plaintext_digest);

// Whether the stored audio path names a file that is there (links followed). Any failure, and a path with a
// NUL byte (which the file system would cut short), counts as missing.
bool audio_file_present(const std::string& path);

// The remote assets `doc` lists (with a valid manifest of the same asset) taken into the account's recordings
// here that have none and are not deleted: 'remote_encrypted', or 'local_and_remote' when the audio file is
// here. For a local version kept over `doc`: which audio the service holds is no part of the user's choice,
// and the kept version then refers to the asset the other side uploaded instead of none.
DomainResult<void> adopt_remote_assets(db::Connection& conn, std::string_view account_scope, const NoteDocument& doc);

// The asset state of a recording received new: "deleted" when the document says it is deleted (deletedAt or
// its state), else "on_other_device" without a remote asset, else "remote_encrypted".
std::string received_asset_state(const RecordingDocument& recording);

}  // namespace orlix::sync::domain
