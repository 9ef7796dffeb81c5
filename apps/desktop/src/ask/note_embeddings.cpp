/*
 * Computes embedding vectors for an owner's notes and stores them, either for all pending notes
 * page by page or for a single note. The backfill runs under a lease that admits one run per owner
 * in this process; it embeds each page in chunks, commits each chunk on its own, and records the
 * model id only at the end. Both paths write through the same guarded update, which changes
 * nothing if the note was edited or deleted while its vector was being computed. The backfill
 * returns its failure as text, whereas the single-note path only logs it.
 */
#include "ask/note_embeddings.h"

#include <fmt/format.h>

#include <exception>
#include <limits>
#include <mutex>
#include <set>

#include "ask/ask_failure.h"
#include "ask/blocking_task.h"
#include "ask/qa_log.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/settings.h"
#include "orlix/db/transaction.h"

namespace orlix::ask {
namespace {

std::mutex& running_mutex() {
  static std::mutex mu;
  return mu;
}
// Shared by the whole process; hold running_mutex() for every access.
std::set<std::string>& running_owners() {
  static std::set<std::string> owners;
  return owners;
}

// The comparison is made against max - b because a + b could itself wrap: adding 3 to max - 1
// gives max, not 1.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The revision is the one read together with the text, so a vector computed from old text cannot
// land on newer content. A note that fails any condition gives 0 changed rows, not an error;
// callers count or log that as skipped.
constexpr std::string_view kGuardedUpdate =
    "UPDATE notes SET embedding = ?1 WHERE id = ?2 AND owner_key = ?3 AND deleted_at IS NULL "
    "AND content_revision = ?4";

// Writes one vector when the note is still live, the owner's, and at `revision`; the rows changed (0 or 1).
Result<std::int64_t> store_vector(db::Connection& conn, std::string_view owner_key, std::int64_t note_id,
                                  std::int64_t revision, const ai::Embedding& vector) {
  auto statement = conn.prepare(kGuardedUpdate);
  if (!statement) return statement.error();
  statement->bind(1, db::SqlValue(db::Blob{ai::embedding_to_bytes(vector)}));
  statement->bind(2, note_id);
  statement->bind(3, owner_key);
  statement->bind(4, revision);
  return statement->execute();
}

// `total` grows when a page is read, the other two only after a chunk commits. A run that stops
// early can therefore leave `total` above their sum.
struct Counters {
  std::uint64_t total = 0;
  std::uint64_t done = 0;
  std::uint64_t skipped_stale = 0;
};

// Embeds and stores one chunk in one transaction; none on success.
std::optional<AskFailure> embed_chunk(db::Connection& conn, ai::Embedder& embedder, const std::string& owner_key,
                                      std::span<const db::EmbeddingBackfillRow> chunk, Counters& counters) {
  std::vector<std::string> texts;
  texts.reserve(chunk.size());
  for (const auto& row : chunk) texts.push_back(row.text);
  // Placeholder so that the variable exists outside the try block; it is either overwritten by the
  // call or left unread when the catch returns.
  Result<std::vector<ai::Embedding>> vectors = error::Error::ai_processing("");
  try {
    vectors = embedder.embed_passages_batch_sync(texts);
  } catch (...) {
    return AskFailure(AskFailureKind::Store,
                      "embedding batch task failed: " + exception_text(std::current_exception()));
  }
  if (!vectors) return store_failure(vectors.error());
  // Vectors are matched to notes by index, so a shorter result would be read past its end below,
  // and with any other count the pairing could not be relied on.
  if (vectors->size() != chunk.size()) {
    return AskFailure(AskFailureKind::Store,
                      fmt::format("Embedding batch returned {} vectors for {} notes", vectors->size(), chunk.size()));
  }
  // Begun after the vectors are ready, so no transaction stays open while the model works. Notes
  // may change in the meantime, which the revision check in store_vector covers.
  auto tx = db::Transaction::begin(conn);
  if (!tx) return store_failure(tx.error());
  std::uint64_t written = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    auto changed = store_vector(conn, owner_key, chunk[i].id, chunk[i].content_revision, (*vectors)[i]);
    if (!changed) return store_failure(changed.error());  // the transaction rolls back
    written += static_cast<std::uint64_t>(*changed);
  }
  if (auto committed = tx->commit(); !committed) return store_failure(committed.error());
  // Counted only after the commit, so a chunk that rolls back adds nothing. With 10 notes and 8
  // rows written, `done` grows by 8 and `skipped_stale` by 2.
  counters.done = saturating_add(counters.done, written);
  counters.skipped_stale = saturating_add(counters.skipped_stale, chunk.size() > written ? chunk.size() - written : 0);
  return std::nullopt;
}

}  // namespace

// The owner is part of the key, so finishing the backfill for one owner does not mark another's
// notes as done: owner "u1" gives "embeddingModelId:u1".
std::string embedding_model_setting_key(std::string_view owner_key) {
  return fmt::format("{}:{}", "embeddingModelId", owner_key);
}

std::optional<EmbeddingBackfillLease> EmbeddingBackfillLease::acquire(std::string owner_key) {
  std::lock_guard lock(running_mutex());
  // insert reports false when the owner is already in the set, so the check and the claim are one
  // step under the lock. A busy owner yields nullopt at once instead of waiting for the other run.
  if (!running_owners().insert(owner_key).second) return std::nullopt;
  return EmbeddingBackfillLease(std::move(owner_key));
}

EmbeddingBackfillLease::EmbeddingBackfillLease(EmbeddingBackfillLease&& other) noexcept
    : owner_key_(std::move(other.owner_key_)) {
  // Moving from an optional leaves it engaged, so it must be reset or two leases would release the
  // same owner. In acquire, the moved-from temporary is destroyed while the lock is still held;
  // without the reset its destructor would lock the same mutex again.
  other.owner_key_.reset();
}

EmbeddingBackfillLease::~EmbeddingBackfillLease() {
  // A moved-from lease owns nothing and must not free the owner for another run.
  if (!owner_key_) return;
  std::lock_guard lock(running_mutex());
  running_owners().erase(*owner_key_);
}

namespace {

// The backfill of `owner_key`, whose lease the caller holds; none on success.
std::optional<AskFailure> backfill_owner(db::ConnectionPool& db, AskModels& models, const std::string& owner_key) {
  auto conn = db.acquire();
  if (!conn) return store_failure(conn.error());
  const db::SettingsRepository settings;
  const db::NoteRepository notes;
  const std::string setting_key = embedding_model_setting_key(owner_key);
  auto stored_model = settings.get(**conn, setting_key);
  if (!stored_model) return store_failure(stored_model.error());
  // A missing setting counts as a change too, so an owner without a recorded model takes the same
  // path as one with another model.
  const bool model_changed = !*stored_model || **stored_model != kEmbeddingModelId;
  if (model_changed) {
    log::info(kQaTarget, "Embedding model changed; re-embedding stored notes from={} to={}",
              log::untrusted(stored_model->value_or("<none>")), kEmbeddingModelId);
  }

  auto page = notes.list_embedding_backfill_documents(**conn, owner_key, std::nullopt, kBackfillPageSize,
                                                      model_changed);
  if (!page) return store_failure(page.error());
  // Nothing to embed: the model is recorded without loading the embedder at all.
  if (page->empty()) {
    if (auto written = settings.set(**conn, setting_key, kEmbeddingModelId); !written) {
      return store_failure(written.error());
    }
    return std::nullopt;
  }

  Result<std::shared_ptr<ai::Embedder>> embedder = error::Error::ai_processing("");
  try {
    embedder = models.get_or_init_ask_embedder();
  } catch (...) {
    return AskFailure(AskFailureKind::Store, "embedder init task failed: " + exception_text(std::current_exception()));
  }
  if (!embedder) return store_failure(embedder.error());

  log::info(kQaTarget, "Embedding backfill starting model_changed={}", model_changed);
  Counters counters;
  while (!page->empty()) {
    // Taken from the full page, before blank rows are dropped, so a page holding only blank texts
    // still moves on instead of being read again.
    const std::int64_t cursor = page->back().id;
    std::vector<db::EmbeddingBackfillRow> kept;
    for (auto& row : *page) {
      if (!text::is_blank(row.text)) kept.push_back(std::move(row));
    }
    counters.total = saturating_add(counters.total, kept.size());
    for (std::size_t start = 0; start < kept.size(); start += kBackfillChunkSize) {
      // The last chunk may be shorter; subspan with a count beyond the end would be undefined.
      const auto chunk = std::span(kept).subspan(start, std::min(kBackfillChunkSize, kept.size() - start));
      // Chunks committed before the failure stay stored. The model setting is not written on this
      // path, so after a model change the next run still sees the model as changed.
      if (auto failed = embed_chunk(**conn, **embedder, owner_key, chunk, counters)) return failed;
    }
    page = notes.list_embedding_backfill_documents(**conn, owner_key, cursor, kBackfillPageSize, model_changed);
    if (!page) return store_failure(page.error());
  }

  // One stale note is enough to hold back the setting, because that note did not get its vector
  // from the new model. Blank notes were never counted, so they do not hold it back.
  if (model_changed && counters.skipped_stale == 0) {
    if (auto written = settings.set(**conn, setting_key, kEmbeddingModelId); !written) {
      return store_failure(written.error());
    }
  }
  log::info(kQaTarget, "Note embedding backfill complete done={} total={} skipped_stale={} model_changed={}",
            counters.done, counters.total, counters.skipped_stale, model_changed);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ensure_note_embeddings(db::ConnectionPool& db, AskModels& models,
                                                  const std::string& owner_key) {
  auto lease = EmbeddingBackfillLease::acquire(owner_key);
  // A run already in progress also returns nullopt, so this result does not mean that all
  // embeddings are in place.
  if (!lease) {
    log::debug(kQaTarget, "Embedding backfill already running for the active owner");
    return std::nullopt;
  }
  // The lease is a local variable, so the owner is released on return, after a failure and also if
  // an exception passes through.
  if (auto failed = backfill_owner(db, models, owner_key)) return failed->text();
  return std::nullopt;
}

void ensure_single_note_embedding(db::ConnectionPool& db, AskModels& models, const std::string& owner_key,
                                  std::int64_t note_id) {
  // No lease is taken here, so this may overlap a backfill of the same owner; the guarded update
  // decides whether each write still applies.
  auto conn = db.acquire();
  if (!conn) {
    log::warn(kQaTarget, "note embed skipped, fetch failed: {} note_id={}", log::untrusted(conn.error().to_string()),
              note_id);
    return;
  }
  auto document = db::NoteRepository().get_missing_embedding_document(**conn, owner_key, note_id);
  if (!document) {
    log::warn(kQaTarget, "note embed skipped, fetch failed: {} note_id={}",
              log::untrusted(document.error().to_string()), note_id);
    return;
  }
  // No document to embed, or one with only blank text, is a normal outcome and ends without a log
  // line.
  if (!*document || text::is_blank((*document)->text)) return;

  Result<ai::Embedding> vector = error::Error::ai_processing("");
  try {
    vector = models.embed_note_passage((*document)->text);
  } catch (...) {
    log::warn(kQaTarget, "note embed task failed: {} note_id={}",
              log::untrusted(exception_text(std::current_exception())), note_id);
    return;
  }
  if (!vector) {
    log::warn(kQaTarget, "note embed failed: {} note_id={}", log::untrusted(vector.error().to_string()), note_id);
    return;
  }
  // Uses the revision fetched with the text above. An edit made during the embedding gives 0
  // changed rows, and the vector is dropped without a retry.
  auto changed = store_vector(**conn, owner_key, note_id, (*document)->content_revision, *vector);
  if (!changed) {
    log::warn(kQaTarget, "note embed store failed: {} note_id={}", log::untrusted(changed.error().to_string()),
              note_id);
  } else if (*changed == 1) {
    log::debug(kQaTarget, "note embedding stored note_id={}", note_id);
  } else {
    log::debug(kQaTarget, "note embedding skipped after concurrent content change note_id={}", note_id);
  }
}

}  // namespace orlix::ask
