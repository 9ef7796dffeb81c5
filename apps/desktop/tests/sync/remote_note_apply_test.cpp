/*
 * Applies decrypted note documents to the local database through apply_remote_note and checks the
 * rows, sync links and refusals that result. Tests usually start from note_document() or
 * two_pairs(), change a few fields, call the fixture's apply() with a revision, and read the
 * outcome back as text through SQL. A note brings its transcriptions, recordings and tags with it,
 * so many checks look at those tables rather than at the note. When a test applies twice, the
 * second call uses a higher revision and meets the rows and links left by the first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "orlix/core/testing/temp_dir.h"
#include "orlix/core/utf8.h"
#include "orlix/json/convert.h"
#include "orlix/sync/optional_json.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/remote_notes.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;

// These ids serve two purposes: the second pair in two_pairs(), and, in documents built by
// note_document() alone, a well-formed id that names nothing in the document.
constexpr std::string_view kSecondTranscription = "0190a0b0-0000-7000-8000-0000000000b1";
constexpr std::string_view kSecondRecording = "0190a0b0-0000-7000-8000-0000000000b2";

class RemoteNoteApply : public RemoteApplyTest {
 protected:
  // The header is for kNoteId on every call and the digest is constant, so repeated calls differ
  // only in document, revision and deletion flag. A deletion is sent as std::nullopt together with
  // deleted = true.
  DomainResult<void> apply(const std::optional<NoteDocument>& doc, std::uint64_t revision = 1, bool deleted = false) {
    const SyncHeader header = header_for(SyncObjectKind::Note, kNoteId, revision, deleted);
    return in_transaction(kNoteId, [&](const auto& link, db::Connection& c) {
      return apply_remote_note(doc, link, c, kScope, header, digest("note plaintext"));
    });
  }
  std::string local_id(std::string_view object_id) {
    auto link = link_of(object_id);
    return link ? std::to_string(link->local_id) : "<none>";
  }
  // There is no WHERE clause, so this suits tests that hold a single note. SQL NULL reads as
  // "<null>".
  std::string note_column(std::string_view column) {
    return value("SELECT " + std::string(column) + " AS v FROM notes");
  }
};

// The second recording carries no remote asset or manifest, so the two pairs also differ in asset
// state.
NoteDocument two_pairs() {
  NoteDocument doc = note_document();
  doc.transcriptions.push_back(transcription_document(kSecondTranscription));
  RecordingDocument second = recording_document(kSecondRecording, kSecondTranscription);
  second.remote_asset_id = std::nullopt;
  second.asset_manifest = std::nullopt;
  doc.recordings.push_back(second);
  return doc;
}

TEST_F(RemoteNoteApply, DeletionsOfUnknownAndVanishedNotes) {
  ASSERT_TRUE(apply(std::nullopt, 2, true));
  EXPECT_EQ(count("notes"), "0");
  EXPECT_EQ(count("sync_entity_links"), "0");

  // This link points at local id 99 although no such note row exists. The deletion must still
  // succeed, raising the link's revision from 1 to 5 and leaving its local id alone.
  auto vanished = db::LocalSyncRepository().record_synced_link_on(conn(), std::nullopt, kScope, "note", 99,
                                                                  kNoteId, 1, digest("old"));
  ASSERT_TRUE(vanished);
  ASSERT_TRUE(apply(std::nullopt, 5, true));
  EXPECT_EQ(count("notes"), "0");
  EXPECT_EQ(link_of(kNoteId)->last_synced_revision, 5);
  EXPECT_EQ(link_of(kNoteId)->local_id, 99);
}

TEST_F(RemoteNoteApply, DeletionKeepsTheRowAndItsMedia) {
  ASSERT_TRUE(apply(note_document()));
  ASSERT_TRUE(apply(std::nullopt, 2, true));
  EXPECT_EQ(note_column("deleted_at"), note_column("updated_at"));
  // Needed beside the equality above, which would also hold if both columns were NULL.
  EXPECT_NE(note_column("deleted_at"), "<null>");
  EXPECT_EQ(count("transcriptions"), "1");
  EXPECT_EQ(count("note_tags"), "2");
}

TEST_F(RemoteNoteApply, PrimaryTranscriptionAndRecordingPairs) {
  NoteDocument doc = two_pairs();
  // With no primary named, the note is expected to point at the first transcription in the
  // document, not the one appended by two_pairs().
  doc.primary_transcription_sync_id = std::nullopt;
  ASSERT_TRUE(apply(doc));
  EXPECT_EQ(note_column("transcription_id"), local_id(kTranscriptionId));
  EXPECT_EQ(count("note_recordings"), "2");
  // The pair is linked from the transcription's side too: its recording_id holds the local id of
  // the recording that named it.
  EXPECT_EQ(value("SELECT recording_id AS v FROM transcriptions WHERE id = ?",
                   {db::SqlValue(link_of(kSecondTranscription)->local_id)}),
            local_id(kSecondRecording));
}

TEST_F(RemoteNoteApply, PrimaryOutsideTheTranscriptionsKeepsNothing) {
  NoteDocument doc = note_document();
  doc.primary_transcription_sync_id = std::string(kSecondTranscription);
  auto applied = apply(doc);
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(count("notes"), "0");
  EXPECT_EQ(count("recordings"), "0");
  EXPECT_EQ(count("sync_entity_links"), "0");
}

TEST_F(RemoteNoteApply, TwoRecordingsOfOneTranscriptionTakeTheFirst) {
  NoteDocument doc = note_document();
  // Both recordings now name kTranscriptionId. The document is still accepted, but the later
  // recording gets neither a row nor a link.
  doc.recordings.push_back(recording_document(kSecondRecording, kTranscriptionId));
  ASSERT_TRUE(apply(doc));
  EXPECT_EQ(count("recordings"), "1");
  EXPECT_TRUE(link_of(kRecordingId));
  EXPECT_FALSE(link_of(kSecondRecording));
}

TEST_F(RemoteNoteApply, RecordingMeasuresAreBroughtIntoRange) {
  NoteDocument doc = note_document();
  doc.recordings[0].sample_rate = 0;
  doc.recordings[0].channels = 64;
  doc.recordings[0].duration_ms = -5;
  doc.recordings[0].file_size_bytes = -1;
  ASSERT_TRUE(apply(doc));
  // Sample rate 0 becomes 1, 64 channels become 32, and the negative duration and size become 0.
  // The trailing slash shows an empty file_path. Since || with a NULL operand yields NULL, the
  // match also proves that no column is NULL.
  EXPECT_EQ(value("SELECT sample_rate || '/' || channels || '/' || duration_ms || '/' || file_size_bytes || '/' || "
                   "file_path AS v FROM recordings"),
            "1/32/0/0/");
}

TEST_F(RemoteNoteApply, AssetStatesOfNewRecordings) {
  struct Case {
    std::string_view name;
    bool remote;
    bool deleted;
    std::string_view state;
  };
  const Case cases[] = {
      {"no remote asset", false, false, "on_other_device"},
      {"remote asset", true, false, "remote_encrypted"},
      {"deleted with a remote asset", true, true, "deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDocument r = recording_document();
    if (!c.remote) {
      r.remote_asset_id = std::nullopt;
      r.asset_manifest = std::nullopt;
    }
    if (c.deleted) r.deleted_at = kSent;
    // Calls the state function directly, without the database. The deleted case still has its
    // remote asset, so it shows that deletion takes precedence.
    EXPECT_EQ(received_asset_state(r), c.state);
  }
  ASSERT_TRUE(apply(note_document()));
  EXPECT_EQ(value("SELECT sync_asset_state AS v FROM recordings"), "remote_encrypted");
  EXPECT_EQ(value("SELECT remote_asset_manifest_json AS v FROM recordings"), json::to_text(asset_manifest()));
}

TEST_F(RemoteNoteApply, AssetStatesOfRecordingsAlreadyHere) {
  // A folder of this test's own: copies of the suite run side by side must not share (or remove) the file.
  const orlix::testing::TempDir folder;
  const std::filesystem::path audio = folder.path() / "audio.wav";
  // The temporary stream closes at the end of this statement, so the file is on disk before any
  // state is worked out.
  std::ofstream(audio) << "RIFF";
  struct Case {
    std::string_view name;
    std::string path;
    bool remote;
    std::string_view state;
  };
  // The state combines two facts, whether the stored path names a file and whether the document
  // has a remote asset. The NUL case begins with the path of the existing file, so code that
  // stopped at the NUL would wrongly report local_and_remote.
  const Case cases[] = {
      {"file present with a remote asset", audio.string(), true, "local_and_remote"},
      {"file present without a remote asset", audio.string(), false, "local_only"},
      {"file missing", audio.string() + ".gone", true, "remote_encrypted"},
      {"path empty", "", false, "on_other_device"},
      {"path with a NUL byte", audio.string() + std::string(1, '\0') + "x", true, "remote_encrypted"},
  };
  // Revision 1 creates the recording; the five cases then rewrite its path and apply revisions 2
  // to 6 to that same row.
  ASSERT_TRUE(apply(note_document()));
  std::uint64_t revision = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE recordings SET file_path = ?", {db::SqlValue(c.path)});
    NoteDocument doc = note_document();
    if (!c.remote) {
      doc.recordings[0].remote_asset_id = std::nullopt;
      doc.recordings[0].asset_manifest = std::nullopt;
    }
    ASSERT_TRUE(apply(doc, revision++));
    EXPECT_EQ(value("SELECT sync_asset_state AS v FROM recordings"), c.state);
    // SQLite's length() of text stops at the first NUL, so the cast to BLOB is what counts every
    // byte and shows the local path survived the update.
    EXPECT_EQ(value("SELECT length(CAST(file_path AS BLOB)) AS v FROM recordings"), std::to_string(c.path.size()));
  }
}

TEST_F(RemoteNoteApply, TagsAreTrimmedCutSortedAndReused) {
  exec("INSERT INTO tags (name, color, created_at) VALUES ('Work', '#ff0000', '2026-01-01T00:00:00Z')");
  NoteDocument doc = note_document();
  std::string long_tag;
  // Each "ä" takes two bytes in UTF-8, so the tag is 100 characters but 200 bytes. The cut to 80
  // characters leaves 160 bytes, which a limit counted in bytes would not.
  for (int i = 0; i < 100; ++i) long_tag += "ä";
  // Trimming makes " Work " a duplicate of "Work", the empty tag is dropped, and "work" stays
  // separate because case counts. Three tags remain.
  doc.tags = {" Work ", "work", "Work", "", long_tag};
  ASSERT_TRUE(apply(doc));
  EXPECT_EQ(value("SELECT group_concat(name || ':' || color, ',') AS v FROM (SELECT tags.name, tags.color FROM "
                   "note_tags JOIN tags ON tags.id = note_tags.tag_id ORDER BY tags.name)"),
            "Work:#ff0000,work:#737373," + std::string(text::utf8::first_chars(long_tag, 80)) +
                ":#737373");
  // The existing "Work" row was reused with its own colour; only the other two were inserted, with
  // the default one.
  EXPECT_EQ(count("tags"), "3");
}

TEST_F(RemoteNoteApply, JsonColumnsKeepStringsWithTheirQuotes) {
  NoteDocument doc = note_document();
  doc.metadata = json::Value("not json here");
  doc.transcriptions[0].word_timestamps = std::nullopt;
  ASSERT_TRUE(apply(doc));
  // The column holds JSON text, so a string keeps its quotes; without them it could not be parsed
  // back into the same value.
  EXPECT_EQ(note_column("metadata"), "\"not json here\"");
  EXPECT_EQ(value("SELECT word_timestamps AS v FROM transcriptions"), "<null>");
  EXPECT_EQ(parse_optional_json(std::string("\"not json here\"")), doc.metadata);
}

TEST_F(RemoteNoteApply, SameDocumentTwiceKeepsTheRows) {
  ASSERT_TRUE(apply(two_pairs()));
  // Joins the ids of three tables into one string, so a row added or replaced under a new id
  // changes it.
  const std::string ids = value("SELECT (SELECT group_concat(id) FROM notes) || '|' || "
                                 "(SELECT group_concat(id) FROM transcriptions) || '|' || "
                                 "(SELECT group_concat(id) FROM recordings) AS v");
  ASSERT_TRUE(apply(two_pairs(), 2));
  EXPECT_EQ(value("SELECT (SELECT group_concat(id) FROM notes) || '|' || "
                   "(SELECT group_concat(id) FROM transcriptions) || '|' || "
                   "(SELECT group_concat(id) FROM recordings) AS v"),
            ids);
  EXPECT_EQ(count("note_recordings"), "2");
  EXPECT_EQ(count("note_tags"), "2");
  // The recording's link follows the revision of the note that carried it.
  EXPECT_EQ(link_of(kRecordingId)->last_synced_revision, 2);
  EXPECT_EQ(note_column("processing_status"), "completed");
}

TEST_F(RemoteNoteApply, RefusalsWriteNothing) {
  // Three separate faults: a note type in the wrong case, a recording id of the wrong form, and a
  // recording whose transcription is not in the document.
  NoteDocument bad_type = note_document();
  bad_type.note_type = "Meeting";
  NoteDocument bad_id = note_document();
  bad_id.recordings[0].sync_id = "rec-1";
  NoteDocument unnamed = note_document();
  unnamed.recordings[0].transcription_sync_id = std::string(kSecondTranscription);
  for (const NoteDocument& doc : {bad_type, bad_id, unnamed}) {
    auto applied = apply(doc);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().kind(), Kind::InvalidRemoteObject);
  }
  // No document and no deletion flag: absence alone is not taken as a deletion.
  auto missing = apply(std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Kind::InvalidRemoteObject);
  // 2^63 is one more than the largest signed 64-bit integer, the widest that an SQLite INTEGER can
  // hold.
  auto too_high = apply(note_document(), std::uint64_t{1} << 63);
  ASSERT_FALSE(too_high);
  EXPECT_EQ(too_high.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(count("recordings"), "0");
  EXPECT_EQ(count("notes"), "0");
}

}  // namespace
}  // namespace orlix::sync::domain
