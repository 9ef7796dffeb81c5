// The device's own changes to its recordings' remote assets against the notes' links: which notes take the
// forgetting of their assets as their own document (and which keep it as the user's change to send), when an
// upload is all of a note's unsent change, and when a replaced asset is referred to by nothing the service
// holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "orlix/db/repository/sync_local.h"
#include "orlix/json/convert.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/own_asset_changes.h"
#include "sync/domain/replaced_asset_references.h"
#include "sync/remote_document_fixtures.h"
#include "sync/sync_domain_fixture.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;

constexpr std::string_view kNewAssetId = "0190a0b0-0000-7000-8000-0000000000c7";

class OwnAssetChangesTest : public SyncDomainTest {
 protected:
  // Note `id` with recording 100 + id (holding `asset`, listed in the note's recording rows unless
  // `through_primary_only`) and transcription 200 + id.
  void recorded_note(std::int64_t id, std::optional<std::string> asset, bool through_primary_only = false) {
    recording(100 + id, kScope, asset, asset ? std::optional(json::to_text(asset_manifest(*asset))) : std::nullopt);
    transcription(200 + id, 100 + id);
    note(id, kScope, 200 + id);
    if (!through_primary_only) note_recording(id, 100 + id, 200 + id);
  }
  std::string composed_digest(const db::sync_entity_link::Model& link) {
    auto composed = compose_document(conn(), link, kScope, kUser);
    EXPECT_TRUE(composed);
    return composed ? composed->digest : std::string();
  }
  // The note's link as synced at revision 2 with the document the note composes to now.
  db::sync_entity_link::Model synced_note(std::int64_t id) {
    const db::LocalSyncRepository links;
    auto made = links.ensure_entity_link(conn(), kScope, "note", id);
    EXPECT_TRUE(made);
    EXPECT_TRUE(links.record_synced_link_on(conn(), *made, kScope, "note", id, made->object_id, 2,
                                            composed_digest(*made)));
    return link(id);
  }
  db::sync_entity_link::Model link(std::int64_t id) {
    return **db::LocalSyncRepository().find_link_by_local_id(conn(), kScope, "note", id);
  }
  std::vector<std::int64_t> held_ids() {
    auto held = notes_held_with_remote_assets(conn(), kScope, kUser, time::system_clock());
    EXPECT_TRUE(held);
    std::vector<std::int64_t> ids;
    for (const auto& link : *held) ids.push_back(link.local_id);
    return ids;
  }
};

// Held: a note synced as it composes now, whose recording (listed, or only the primary transcription's) has a
// remote asset. Not held: one whose recording has none, one with a revision not sent yet, one changed since
// its last recorded document (an edit the next run records), and one never linked.
TEST_F(OwnAssetChangesTest, OnlyNotesSyncedAsTheyComposeWithARemoteAssetAreHeld) {
  recorded_note(1, std::string(kAssetId));
  synced_note(1);
  recorded_note(2, std::string(kAssetId) + "2", /*through_primary_only=*/true);
  synced_note(2);
  recorded_note(3, std::nullopt);
  synced_note(3);
  recorded_note(4, std::string(kAssetId) + "4");
  synced_note(4);
  ASSERT_TRUE(db::LocalSyncRepository().record_local_revision(conn(), kScope, "note", 4, std::string(64, 'e')));
  recorded_note(5, std::string(kAssetId) + "5");
  synced_note(5);
  exec("UPDATE notes SET title = 'Retitled here' WHERE id = 5");
  recorded_note(6, std::string(kAssetId) + "6");

  EXPECT_EQ(held_ids(), (std::vector<std::int64_t>{1, 2}));
}

// Once the assets are detached, a held note records what it composes to as its own document: its revisions
// stay, so nothing goes out and a received revision finds no unsent content; what was synced stays the synced
// content. A note whose link moved on in between keeps what it had.
TEST_F(OwnAssetChangesTest, HeldNotesRecordTheirNewDocumentWithoutARevision) {
  recorded_note(1, std::string(kAssetId));
  const db::sync_entity_link::Model before = synced_note(1);
  recorded_note(2, std::string(kAssetId) + "2");
  synced_note(2);
  auto held = notes_held_with_remote_assets(conn(), kScope, kUser, time::system_clock());
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), 2u);
  ASSERT_TRUE(db::LocalSyncRepository().record_local_revision(conn(), kScope, "note", 2, std::string(64, 'e')));
  exec("UPDATE recordings SET remote_asset_id = NULL, remote_asset_manifest_json = NULL");

  ASSERT_TRUE(record_own_asset_change(conn(), kScope, kUser, *held, time::system_clock()));
  const db::sync_entity_link::Model after = link(1);
  EXPECT_EQ(after.local_revision, before.local_revision);
  EXPECT_EQ(after.last_synced_revision, before.last_synced_revision);
  EXPECT_EQ(after.last_plaintext_sha256, composed_digest(after));
  EXPECT_NE(after.last_plaintext_sha256, before.last_plaintext_sha256);
  EXPECT_EQ(after.synced_plaintext_sha256, before.synced_plaintext_sha256);
  EXPECT_EQ(link(2).last_plaintext_sha256, std::string(64, 'e')) << "the revision recorded meanwhile stays";
}

// The replaced asset is referred to by nothing the service holds once the recording refers to another asset
// and a note listing it is synced as it composes now.
TEST_F(OwnAssetChangesTest, AReplacedAssetIsAcknowledgedGoneOnlyOnceTheNewOneIsSynced) {
  recorded_note(1, std::string(kNewAssetId));
  auto acknowledged = [&](std::string_view replaced) {
    auto moved_on = new_asset_acknowledged(conn(), kScope, kUser, 101, replaced);
    EXPECT_TRUE(moved_on);
    return moved_on && *moved_on;
  };
  EXPECT_FALSE(acknowledged(kAssetId)) << "no link: the note never went out";
  synced_note(1);
  EXPECT_TRUE(acknowledged(kAssetId));
  EXPECT_FALSE(acknowledged(kNewAssetId)) << "the recording still refers to it";
  EXPECT_FALSE(new_asset_acknowledged(conn(), kOtherScope, kUser, 101, kAssetId).value_or(true));

  ASSERT_TRUE(db::LocalSyncRepository().record_local_revision(conn(), kScope, "note", 1, std::string(64, 'e')));
  exec("UPDATE notes SET title = 'Retitled here' WHERE id = 1");
  EXPECT_FALSE(acknowledged(kAssetId)) << "the note's current document is not the one the service holds";
  synced_note(1);
  EXPECT_TRUE(acknowledged(kAssetId));
  exec("UPDATE recordings SET remote_asset_id = NULL, remote_asset_manifest_json = NULL");
  EXPECT_FALSE(acknowledged(kAssetId)) << "no new asset";
}

// An upload is all a note's unsent change when the document without it is the synced one: then the received
// revision is taken and the upload written back; an edit beside it, or a recording that lost its asset here,
// is the user's change.
TEST_F(OwnAssetChangesTest, AnUploadAloneIsTakenOverAReceivedRevisionAndWrittenBack) {
  recorded_note(1, std::nullopt);
  const db::sync_entity_link::Model synced = synced_note(1);
  auto synced_document = compose_document(conn(), synced, kScope, kUser);
  ASSERT_TRUE(synced_document);
  NoteDocument retitled = *json::from_text<NoteDocument>(synced_document->plaintext);
  retitled.title = "Retitled elsewhere";
  const RemoteDocument remote = retitled;
  exec("UPDATE recordings SET remote_asset_id = ?, remote_asset_manifest_json = ?, updated_at = ? WHERE id = 101",
       {text(kNewAssetId), text(json::to_text(asset_manifest(kNewAssetId))), at(kT0 + std::chrono::hours(1))});
  auto uploads_of = [&] {
    auto local = compose_document(conn(), link(1), kScope, kUser);
    EXPECT_TRUE(local);
    auto uploads = own_uploads_over(*local, remote, link(1));
    EXPECT_TRUE(uploads);
    return uploads ? *uploads : std::nullopt;
  };

  const auto uploads = uploads_of();
  ASSERT_TRUE(uploads);
  ASSERT_EQ(uploads->size(), 1u);
  EXPECT_EQ((*uploads)[0].remote_asset_id, kNewAssetId);
  exec("UPDATE notes SET title = 'Retitled here' WHERE id = 1");
  EXPECT_FALSE(uploads_of()) << "an edit beside the upload";
  exec("UPDATE notes SET title = 'Note 1' WHERE id = 1");
  EXPECT_TRUE(uploads_of());
  exec("UPDATE recordings SET remote_asset_id = NULL, remote_asset_manifest_json = NULL WHERE id = 101");
  EXPECT_FALSE(uploads_of()) << "no upload of this device's";

  exec("DELETE FROM sync_dirty_entities");
  ASSERT_TRUE(restore_own_uploads(conn(), kScope, 1, *uploads));
  EXPECT_EQ(scalar("SELECT remote_asset_id || ' ' || sync_asset_state AS v FROM recordings WHERE id = 101"),
            std::string(kNewAssetId) + " remote_encrypted");
  EXPECT_EQ(scalar("SELECT remote_asset_manifest_json AS v FROM recordings WHERE id = 101"),
            json::to_text(asset_manifest(kNewAssetId)));
  EXPECT_EQ(scalar("SELECT CAST(COUNT(*) AS TEXT) AS v FROM sync_dirty_entities WHERE kind = 'note' AND local_id = 1"), "1")
      << "the note goes out again";
}

}  // namespace
}  // namespace orlix::sync::domain
