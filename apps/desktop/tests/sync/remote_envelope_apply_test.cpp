/*
 * Sends pages of sealed sync changes through apply_remote_envelope and reads the database back to
 * see what each page did. A SyncPageBuilder takes a header, the document's JSON and a cursor for
 * each change; its changes and root key then go into the call together with the key epoch of the
 * run. Tests of local edits first create and queue a note, or change one already received, so that
 * the page meets a link with an unsent revision. Between them the tests cover refusal before any
 * write, envelopes set aside, the order of applying, known revisions, conflicts and the mark for
 * personal records.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "orlix/core/testing/log_capture.h"
#include "orlix/json/convert.h"
#include "sync/domain/apply_envelope.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/outbox.h"
#include "sync/remote_apply_fixture.h"
#include "sync/remote_document_fixtures.h"
#include "support/sync_page_builder.h"

namespace orlix::sync::domain {
namespace {

using namespace sync::testing;
using Kind = SyncDomainError::Kind;
using ::orlix::testing::SyncPageBuilder;

constexpr std::string_view kSecondNote = "0190a0b0-0000-7000-8000-0000000000f2";

class RemoteEnvelopeApply : public RemoteApplyTest {
 protected:
  // Runs with key epoch 1, the epoch header_for writes. Tests about key epochs call
  // apply_remote_envelope themselves with epoch 2.
  DomainResult<RemoteApplyOutcome> apply(const SyncPageBuilder& page, bool rebuild_now = false,
                                         const BeforeApplyHook& hook = {}) {
    return apply_remote_envelope(conn(), kScope, kUser, page.changes(), page.root_key(), 1, rebuild_now, hook);
  }
  std::string mark() {
    auto state = db::LocalSyncRepository().get_state(conn(), kScope, "fitness_derivations_dirty_v1");
    return state && *state ? **state : "<none>";
  }
  // A note made on this device and queued by the outbox: linked at local revision 1, never synced, dirty.
  ComposedDocument local_note() {
    // The outbox has to be prepared before the lookup, since that is what creates the link. The
    // composed document then holds the object id and the exact plaintext of the local state, from
    // which tests build remote versions that are equal or differ in one field.
    note(1);
    EXPECT_TRUE(prepare_outbox(conn(), kScope, kUser));
    auto link = db::LocalSyncRepository().find_link_by_local_id(conn(), kScope, "note", 1);
    EXPECT_TRUE(link && *link);
    auto composed = compose_document(conn(), **link, kScope, kUser);
    EXPECT_TRUE(composed);
    return *composed;
  }
  // Decodes and encodes again instead of editing the text, so the result is still a valid note and
  // differs from the given one in its title alone.
  static std::string with_title(std::string plaintext, std::string_view title) {
    auto doc = json::from_text<NoteDocument>(plaintext);
    EXPECT_TRUE(doc);
    doc->title = std::string(title);
    return json::to_text(*doc);
  }
};

// The spoilt envelope comes last, behind two good ones. Empty tables therefore show that the whole
// page was checked before the first write, not just that the bad change was left out.
TEST_F(RemoteEnvelopeApply, OneBadEnvelopeRejectsThePageBeforeAnyWrite) {
  struct Case {
    std::string_view name;
    std::function<void(CursorEnvelope&)> spoil;
  };
  // Each case changes one thing after the envelope was sealed. In the last one the payload stays
  // sealed for revision 1 while the header says 9, so the form is valid and just the match between
  // the two is broken.
  const Case cases[] = {
      {"cursor 0", [](CursorEnvelope& e) { e.cursor = 0; }},
      {"schema version 2", [](CursorEnvelope& e) { e.envelope.header.schema_version = 2; }},
      {"65-character nonce", [](CursorEnvelope& e) { e.envelope.payload.nonce = std::string(65, 'A'); }},
      {"63-character digest", [](CursorEnvelope& e) { e.envelope.payload.ciphertext_sha256.pop_back(); }},
      {"upper-case digest", [](CursorEnvelope& e) {
         // Upper-casing changes the hex letters and leaves the digits, so the digest has the same
         // length and value and is refused for its spelling.
         for (char& c : e.envelope.payload.ciphertext_sha256) c = static_cast<char>(std::toupper(c));
       }},
      {"another header than sealed", [](CursorEnvelope& e) { e.envelope.header.revision = 9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncPageBuilder page;
    page.add(header_for(SyncObjectKind::Project, kProjectId), json::to_text(project_document()), 1);
    page.add(header_for(SyncObjectKind::Task, kTaskId), json::to_text(task_document()), 2);
    // add returns a reference to the stored envelope, so the change lands in the page itself.
    c.spoil(page.add(header_for(SyncObjectKind::Note, kNoteId), json::to_text(note_document()), 3));
    auto applied = apply(page);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().kind(), Kind::RejectedEnvelope);
    // The counts are strings and are joined, not added: "000" means that each of the three tables
    // is empty.
    EXPECT_EQ(count("projects") + count("tasks") + count("sync_entity_links"), "000");
  }

  // Here the envelopes are sound and one document is not: the status "Done" is refused, where the
  // fixture's "in_progress" passes. The project ahead of it is not written either, so the
  // documents too are checked for the whole page first. The error kind differs from that of a bad
  // envelope.
  SyncPageBuilder invalid;
  TaskDocument done = task_document();
  done.status = "Done";
  invalid.add(header_for(SyncObjectKind::Project, kProjectId), json::to_text(project_document()), 1);
  invalid.add(header_for(SyncObjectKind::Task, kTaskId), json::to_text(done), 2);
  auto refused = apply(invalid);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidRemoteObject);
  EXPECT_EQ(count("projects"), "0");
}

// How an envelope of the page was sealed, and what becomes of the page.
struct SealedNoteCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters and
  // digits.
  const char* name;
  std::uint32_t key_epoch;   // the note envelope's; the run's epoch is 2
  bool sealed_by_run_key;    // else by a key this device does not hold
  // Runs after the payload has got its final key; null leaves the envelope as it was sealed.
  void (*spoil)(CursorEnvelope&);
  // False seals a text that opens but is not a note.
  bool decodes;
  enum { SetAside, Applied, Refused } outcome;
};

class RemoteEnvelopeOfOlderKey : public RemoteEnvelopeApply, public ::testing::WithParamInterface<SealedNoteCase> {};

// An envelope sealed under a key epoch before the run's that the run's key does not open is what a rotation
// finalised past a held-back document leaves on the service: it is set aside and the rest of the page is
// applied. Every other envelope that fails, whatever its epoch, still refuses the page before any write.
TEST_P(RemoteEnvelopeOfOlderKey, OnlyOneThatDoesNotOpenIsSetAside) {
  const SealedNoteCase& c = GetParam();
  // The epoch is set before sealing because the header goes into the encryption; changed
  // afterwards, it would be a header other than the sealed one.
  const auto header = [](SyncObjectKind kind, std::string_view id, std::uint32_t epoch) {
    SyncHeader h = header_for(kind, id);
    h.key_epoch = epoch;
    return h;
  };
  // The second text is valid JSON, but its title is a number, so opening succeeds and decoding as
  // a note fails.
  const std::string plaintext = c.decodes ? json::to_text(note_document()) : R"({"title":1})";
  SyncPageBuilder page;
  page.add(header(SyncObjectKind::Project, kProjectId, 2), json::to_text(project_document()), 1);
  const SyncHeader note_header = header(SyncObjectKind::Note, kNoteId, c.key_epoch);
  CursorEnvelope& note = page.add(note_header, plaintext, 2);
  // Seals the same plaintext for the same header under another key, so the key is the one
  // difference from an envelope that opens. This relies on a key of all sevens not being the
  // page's root key.
  if (!c.sealed_by_run_key) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plaintext.data());
    std::array<std::uint8_t, RootKey::kSize> other{};
    other.fill(7);
    auto sealed = RootKey(other).encrypt(note_header, std::span(bytes, plaintext.size()));
    ASSERT_TRUE(sealed);
    note.envelope.payload = std::move(*sealed);
  }
  // The note is changed before the task is added, so the test does not depend on the reference
  // staying valid while the page grows.
  if (c.spoil != nullptr) c.spoil(note);
  page.add(header(SyncObjectKind::Task, kTaskId, 2), json::to_text(task_document()), 3);

  // The capture has to exist before the call, or the warning would be missed.
  log::testing::LogCapture logs("orlix::sync::domain");
  auto applied = apply_remote_envelope(conn(), kScope, kUser, page.changes(), page.root_key(), 2, false);
  // The epochs can be fixed in the text because the one case that is set aside has epoch 1 under a
  // run of epoch 2. In the other cases the count must be 0.
  const std::string warning = "Sync change sealed under an older key set aside object_id=" + std::string(kNoteId) +
                              " kind=note key_epoch=1 run_key_epoch=2";
  EXPECT_EQ(logs.count(warning), c.outcome == SealedNoteCase::SetAside ? 1u : 0u);
  if (c.outcome == SealedNoteCase::Refused) {
    ASSERT_FALSE(applied);
    // The kind is checked just for envelopes refused as envelopes. The one that opens but holds no
    // note has to refuse the page, with its kind left open.
    if (c.decodes) {
      EXPECT_EQ(applied.error().kind(), Kind::RejectedEnvelope);
    }
    EXPECT_EQ(count("projects") + count("tasks") + count("sync_entity_links"), "000");
    return;
  }
  ASSERT_TRUE(applied) << applied.error().to_string();
  // The page has three changes, so setting the note aside leaves two applied. The joined counts of
  // projects, notes and tasks are then "101": the task is applied even though the note it names is
  // not here.
  const bool set_aside = c.outcome == SealedNoteCase::SetAside;
  EXPECT_EQ(applied->set_aside, set_aside ? 1u : 0u);
  EXPECT_EQ(applied->applied, set_aside ? 2u : 3u);
  EXPECT_EQ(applied->conflicts, 0u);
  EXPECT_EQ(count("projects") + count("notes") + count("tasks"), set_aside ? "101" : "111");
  // An envelope set aside leaves no link for an object not held here, so its revision is not
  // recorded as received.
  EXPECT_EQ(value("SELECT COUNT(*) AS v FROM sync_entity_links WHERE object_id = ?",
                  {db::SqlValue(std::string(kNoteId))}),
            set_aside ? "0" : "1");
}

void cursor_zero(CursorEnvelope& e) { e.cursor = 0; }
void long_nonce(CursorEnvelope& e) { e.envelope.payload.nonce = std::string(65, 'A'); }
// The new character is sure to differ from the old one: 'A' becomes 'B' and anything else becomes
// 'A'. The length stays the same.
void flip_ciphertext(CursorEnvelope& e) {
  char& c = e.envelope.payload.ciphertext[4];
  c = c == 'A' ? 'B' : 'A';
}

// The cases around the first one mark its limits. A wrong cursor or nonce refuses the page even at
// an older epoch, so the form is checked before an envelope may be set aside. Another key at epoch
// 2 or 3 refuses it too. An older epoch that the run's key does open is applied as usual, or
// refused if it holds no note.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, RemoteEnvelopeOfOlderKey,
    ::testing::Values(
        SealedNoteCase{"OlderEpochOtherKey", 1, false, nullptr, true, SealedNoteCase::SetAside},
        SealedNoteCase{"OlderEpochOtherKeyCursorZero", 1, false, cursor_zero, true, SealedNoteCase::Refused},
        SealedNoteCase{"OlderEpochOtherKeyLongNonce", 1, false, long_nonce, true, SealedNoteCase::Refused},
        SealedNoteCase{"RunEpochOtherKey", 2, false, nullptr, true, SealedNoteCase::Refused},
        SealedNoteCase{"LaterEpochOtherKey", 3, false, nullptr, true, SealedNoteCase::Refused},
        SealedNoteCase{"RunEpochSpoiltCiphertext", 2, true, flip_ciphertext, true, SealedNoteCase::Refused},
        SealedNoteCase{"OlderEpochRunKey", 1, true, nullptr, true, SealedNoteCase::Applied},
        SealedNoteCase{"OlderEpochRunKeyNoDocument", 1, true, nullptr, false, SealedNoteCase::Refused}),
    [](const ::testing::TestParamInfo<SealedNoteCase>& info) { return std::string(info.param.name); });

// The page is out of order on purpose. The cursors are task 1, second note 9, first note 4 and
// project 7, and the expected order is project, note 4, note 9, task. Kind comes before cursor: by
// cursor alone the task would go first, with neither its note nor its project present.
TEST_F(RemoteEnvelopeApply, ReferencedKindsAndEarlierCursorsGoFirst) {
  // The second note gets its own transcription and recording ids, and both references to the
  // transcription move with them, so the two notes share no nested object.
  NoteDocument later = note_document();
  later.sync_id = std::string(kSecondNote);
  later.title = "Cursor nine";
  later.transcriptions[0].sync_id = "0190a0b0-0000-7000-8000-0000000000f3";
  later.recordings[0].sync_id = "0190a0b0-0000-7000-8000-0000000000f4";
  later.recordings[0].transcription_sync_id = later.transcriptions[0].sync_id;
  later.primary_transcription_sync_id = later.transcriptions[0].sync_id;
  SyncPageBuilder page;
  page.add(header_for(SyncObjectKind::Task, kTaskId), json::to_text(task_document()), 1);
  page.add(header_for(SyncObjectKind::Note, kSecondNote), json::to_text(later), 9);
  page.add(header_for(SyncObjectKind::Note, kNoteId), json::to_text(note_document()), 4);
  page.add(header_for(SyncObjectKind::Project, kProjectId), json::to_text(project_document()), 7);
  auto applied = apply(page);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(applied->applied, 4u);
  EXPECT_FALSE(applied->fitness_changed);
  // Row ids grow in the order of insertion, so sorting by id shows which note was applied first.
  EXPECT_EQ(value("SELECT group_concat(title) AS v FROM (SELECT title FROM notes ORDER BY id)"),
            "Weekly sync,Cursor nine");
  // "11" means that both references of the task were resolved to local rows.
  EXPECT_EQ(value("SELECT (project_id IS NOT NULL) || (note_id IS NOT NULL) AS v FROM tasks"), "11");
  EXPECT_EQ(mark(), "<none>");
}

// What a device holding the object does with a leftover it sets aside (sealed under an older key it does not
// hold): when it holds a version at least as far, it sends its own again on top of the leftover, so the object
// reaches every device of the current key and no local change waits for good on a version nobody can open.
TEST_F(RemoteEnvelopeApply, ALeftoverOfAnObjectHeldHereIsSentAgainOnTopOfIt) {
  // What this device holds when the leftover arrives: revision 3 as received, a queued edit on top
  // of it, or an edit that already met a different remote revision 4.
  enum class Local { Synced, Edited, InConflict };
  struct Case {
    const char* name;
    Local local;
    std::uint64_t leftover_revision;
    std::string_view leftover_object;
    std::uint64_t queued_again;
    std::string link_after;  // local/synced revision, then whether the synced digest is known
    std::string outbox_after;  // the revisions of the note's outbox rows
  };
  // The device last synced revision 3. A leftover 3 with nothing unsent is covered by queuing the
  // held note as 4. With an edit waiting and a leftover 6, the edit moves up to 7 on top of 6; the
  // digest becomes unknown because nobody here could read revision 6. An edit already queued as 4
  // on top of 3 needs no change. A leftover 6 without a local edit is left alone, since the copy
  // held here is older.
  const Case cases[] = {
      {"the very revision synced here, nothing unsent", Local::Synced, 3, kNoteId, 1, "4/3/known", "4"},
      {"a local change over a later revision", Local::Edited, 6, kNoteId, 1, "7/6/unknown", "7"},
      {"a local change already on the very revision", Local::Edited, 3, kNoteId, 0, "4/3/known", "4"},
      {"a later revision never held here", Local::Synced, 6, kNoteId, 0, "3/3/known", ""},
      {"an older revision than the one synced", Local::Synced, 2, kNoteId, 0, "3/3/known", ""},
      {"an open conflict is the user's", Local::InConflict, 6, kNoteId, 0, "4/3/known", ""},
      {"an object not held here", Local::Synced, 1, kSecondNote, 0, "3/3/known", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the rows of the case before, so each case starts without the note, its link or
    // anything queued.
    for (const char* table :
         {"notes", "sync_dirty_entities", "sync_outbox", "sync_conflicts", "sync_entity_links"}) {
      exec("DELETE FROM " + std::string(table));
    }
    SyncHeader synced = header_for(SyncObjectKind::Note, kNoteId, 3);
    synced.key_epoch = 2;
    SyncPageBuilder received;
    received.add(synced, json::to_text(note_document()), 1);
    ASSERT_TRUE(apply_remote_envelope(conn(), kScope, kUser, received.changes(), received.root_key(), 2, false));
    // Preparing the outbox after the edit turns it into local revision 4 with a row in the outbox,
    // while the last synced revision stays 3.
    if (c.local != Local::Synced) {
      exec("UPDATE notes SET title = 'Edited here'");
      ASSERT_TRUE(prepare_outbox(conn(), kScope, kUser));
    }
    // A remote revision 4 with another title meets the queued edit and opens a conflict. That also
    // takes the edit out of the outbox, which is why this case expects no outbox row.
    if (c.local == Local::InConflict) {
      SyncHeader theirs = header_for(SyncObjectKind::Note, kNoteId, 4);
      theirs.key_epoch = 2;
      SyncPageBuilder conflicting;
      conflicting.add(theirs, with_title(json::to_text(note_document()), "Theirs"), 2);
      auto recorded = apply_remote_envelope(conn(), kScope, kUser, conflicting.changes(), conflicting.root_key(), 2,
                                            false);
      ASSERT_TRUE(recorded && recorded->conflicts == 1u);
    }

    // Keeps the epoch 1 of header_for, older than the run's 2. The plaintext is never read, so the
    // last case can seal the first note's document under the second note's id.
    SyncHeader leftover = header_for(SyncObjectKind::Note, c.leftover_object, c.leftover_revision);
    const std::string plaintext = json::to_text(note_document());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(plaintext.data());
    std::array<std::uint8_t, RootKey::kSize> old_key{};
    old_key.fill(7);
    auto sealed = RootKey(old_key).encrypt(leftover, std::span(bytes, plaintext.size()));
    ASSERT_TRUE(sealed);
    SyncPageBuilder page;
    // add seals with the page's own key first; replacing the payload is what makes the envelope
    // one that the run cannot open.
    page.add(leftover, plaintext, 3).envelope.payload = std::move(*sealed);
    auto applied = apply_remote_envelope(conn(), kScope, kUser, page.changes(), page.root_key(), 2, false);
    ASSERT_TRUE(applied) << applied.error().to_string();
    EXPECT_EQ(applied->set_aside, 1u);
    EXPECT_EQ(applied->queued_again, c.queued_again);

    auto link = link_of(kNoteId);
    ASSERT_TRUE(link);
    EXPECT_EQ(std::to_string(link->local_revision) + "/" + std::to_string(link->last_synced_revision) + "/" +
                  (link->synced_plaintext_sha256 ? "known" : "unknown"),
              c.link_after);
    EXPECT_EQ(value("SELECT COALESCE(group_concat(revision), '') AS v FROM sync_outbox WHERE object_id = ?",
                    {db::SqlValue(std::string(kNoteId))}),
              c.outbox_after);
    EXPECT_EQ(value("SELECT title AS v FROM notes"), c.local == Local::Synced ? note_document().title : "Edited here")
        << "the local document stays as it is";
  }
}

// The second page carries the same revision 3 with another name. It is skipped by its number,
// without a conflict, and the first content stays.
TEST_F(RemoteEnvelopeApply, KnownRevisionsAreSkipped) {
  SyncPageBuilder page;
  page.add(header_for(SyncObjectKind::Project, kProjectId, 3), json::to_text(project_document()), 1);
  ASSERT_TRUE(apply(page));
  ProjectDocument renamed = project_document();
  renamed.name = "Renamed";
  SyncPageBuilder again;
  again.add(header_for(SyncObjectKind::Project, kProjectId, 3), json::to_text(renamed), 2);
  auto skipped = apply(again);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->applied, 0u);
  EXPECT_EQ(skipped->conflicts, 0u);
  EXPECT_EQ(value("SELECT name AS v FROM projects"), "Atlas");
}

// The local note is at revision 1 and was never synced, so a remote revision 2 with another title
// cannot simply replace it. The conflict row keeps both documents and the remote header, the
// queued change leaves the outbox, and the note itself is untouched.
TEST_F(RemoteEnvelopeApply, LocalEditsBecomeConflictsOnlyWhenTheContentDiffers) {
  const ComposedDocument local = local_note();
  const std::string object_id = local.object_id;
  EXPECT_EQ(*db::LocalSyncRepository().count_outbox(conn(), kScope), 1u);

  SyncPageBuilder different;
  different.add(header_for(SyncObjectKind::Note, object_id, 2), with_title(local.plaintext, "Theirs"), 1);
  auto first = apply(different);
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(first->conflicts, 1u);
  EXPECT_EQ(first->applied, 0u);
  EXPECT_EQ(*db::LocalSyncRepository().count_outbox(conn(), kScope), 0u);
  EXPECT_EQ(value("SELECT status || '/' || kind || '/' || local_revision || '/' || remote_revision AS v FROM "
                  "sync_conflicts"),
            "open/note/1/2");
  EXPECT_EQ(value("SELECT local_document_json AS v FROM sync_conflicts"), local.plaintext);
  auto header = json::from_text<SyncHeader>(value("SELECT remote_header_json AS v FROM sync_conflicts"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->revision, 2u);
  EXPECT_EQ(value("SELECT title AS v FROM notes"), "Note 1");

  // The same revision again, with other content, still counts as a conflict but does not replace
  // the remote document recorded first.
  SyncPageBuilder same_revision;
  same_revision.add(header_for(SyncObjectKind::Note, object_id, 2), with_title(local.plaintext, "Other"), 2);
  auto kept = apply(same_revision);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->conflicts, 1u);
  EXPECT_NE(value("SELECT remote_document_json AS v FROM sync_conflicts").find("Theirs"), std::string::npos);

  // A higher revision does replace it, in the same row: the remote side goes from 2 to 5 and there
  // is still one conflict.
  SyncPageBuilder higher;
  higher.add(header_for(SyncObjectKind::Note, object_id, 5), with_title(local.plaintext, "Newest"), 3);
  ASSERT_TRUE(apply(higher));
  EXPECT_EQ(count("sync_conflicts"), "1");
  EXPECT_EQ(value("SELECT remote_revision AS v FROM sync_conflicts"), "5");
  EXPECT_NE(value("SELECT remote_document_json AS v FROM sync_conflicts").find("Newest"), std::string::npos);
}

// The note is dirty here as well, but the remote plaintext equals the local one. Nothing would be
// lost, so the link moves on to revision 2.
TEST_F(RemoteEnvelopeApply, IdenticalRemoteContentIsAppliedWithoutConflict) {
  const ComposedDocument local = local_note();
  SyncPageBuilder same;
  same.add(header_for(SyncObjectKind::Note, local.object_id, 2), local.plaintext, 1);
  auto applied = apply(same);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(applied->applied, 1u);
  EXPECT_EQ(applied->conflicts, 0u);
  EXPECT_EQ(link_of(local.object_id)->last_synced_revision, 2);
}

// The row is removed behind the link's back, so the link still shows an unsent revision. With no
// local content left to protect, the deletion is applied; it carries an empty plaintext.
TEST_F(RemoteEnvelopeApply, DeletionOfWhatIsGoneHereIsNoConflict) {
  const ComposedDocument local = local_note();
  exec("DELETE FROM notes");
  SyncPageBuilder deletion;
  deletion.add(header_for(SyncObjectKind::Note, local.object_id, 2, true), "", 1);
  auto applied = apply(deletion);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(applied->applied, 1u);
  EXPECT_EQ(applied->conflicts, 0u);
}

// The note's content equals the local one, so without the hook it would be applied. The hook
// changes the row after the page was read and just before the note is written, which must stop the
// page and not overwrite the edit. The project applied before it stays, so a page is not undone as
// a whole.
TEST_F(RemoteEnvelopeApply, ConcurrentEditBetweenReadAndApplyStopsThePage) {
  const ComposedDocument local = local_note();
  SyncPageBuilder page;
  page.add(header_for(SyncObjectKind::Project, kProjectId), json::to_text(project_document()), 1);
  page.add(header_for(SyncObjectKind::Note, local.object_id, 2), local.plaintext, 2);
  auto stopped = apply(page, false, [&](const SyncHeader& header) {
    if (header.kind == SyncObjectKind::Note) exec("UPDATE notes SET title = 'Edited here'");
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), Kind::LocalStateChanged);
  EXPECT_EQ(count("projects"), "1");
  EXPECT_EQ(link_of(local.object_id)->last_synced_revision, 0);
  EXPECT_EQ(value("SELECT title AS v FROM notes"), "Edited here");
}

// The exercise row has to exist for the set to refer to. The second set is dropped because its
// custom exercise was never received here.
TEST_F(RemoteEnvelopeApply, WorkoutsMarkAndRebuildPersonalRecords) {
  exercise(50, false, std::string(kCatalogBench), "Bench Press");
  WorkoutDocument doc = workout_document();
  doc.sets.pop_back();
  SyncPageBuilder page;
  page.add(header_for(SyncObjectKind::Workout, kWorkoutId, 2), json::to_text(doc), 1);
  auto applied = apply(page, true);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_TRUE(applied->fitness_changed);
  // "false" shows that the rebuild asked for in the same call has run and cleared the mark.
  EXPECT_EQ(mark(), "false");
  EXPECT_NE(count("personal_records"), "0");

  // The same page again changes no workout, yet the mark reads "true" afterwards. The mark and
  // fitness_changed are therefore separate answers, and one must not be derived from the other.
  auto known = apply(page, true);
  ASSERT_TRUE(known);
  EXPECT_FALSE(known->fitness_changed);
  EXPECT_EQ(mark(), "true");
}

}  // namespace
}  // namespace orlix::sync::domain
