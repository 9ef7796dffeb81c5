// Keeps a current vector in notes.embedding for the notes of the active account, for Ask's semantic retrieval.
//   if (auto failed = ensure_note_embeddings(*db, models, owner_key)) log(*failed);   // blocks
// The backfill embeds every note of an owner that has no vector yet, or every note again when the owner's
// vectors came from another model (the setting "embeddingModelId:<owner key>"). Both paths write a vector
// only while the note still has the content revision that was embedded. Both block: run them on the blocking
// pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ask/ask_models.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::ask {

inline constexpr std::string_view kEmbeddingModelId = "multilingual-e5-small-v1";
inline constexpr std::size_t kBackfillPageSize = 64;
inline constexpr std::size_t kBackfillChunkSize = 16;

// The settings key of the model that produced an owner's stored vectors.
std::string embedding_model_setting_key(std::string_view owner_key);

// At most one backfill per owner key in the process: the key is held while a lease exists.
class EmbeddingBackfillLease {
 public:
  // The lease, or none when a backfill of `owner_key` already holds one.
  static std::optional<EmbeddingBackfillLease> acquire(std::string owner_key);
  EmbeddingBackfillLease(EmbeddingBackfillLease&& other) noexcept;
  EmbeddingBackfillLease& operator=(EmbeddingBackfillLease&&) = delete;
  ~EmbeddingBackfillLease();

 private:
  explicit EmbeddingBackfillLease(std::string owner_key) : owner_key_(std::move(owner_key)) {}
  std::optional<std::string> owner_key_;  // none once moved from
};

// The backfill of one owner; none on success, else the failure's text for the caller's log. A second call for
// an owner whose backfill is running returns success at once. Pages of 64 documents, newest first; chunks of 16
// texts per model call and per write transaction. The setting moves to kEmbeddingModelId when there was nothing
// to embed, or when a run after a model change skipped no note as changed meanwhile.
std::optional<std::string> ensure_note_embeddings(db::ConnectionPool& db, AskModels& models,
                                                  const std::string& owner_key);

// Embeds one note that has no vector yet (after its enrichment committed new content). Every outcome is
// logged; nothing is returned.
void ensure_single_note_embedding(db::ConnectionPool& db, AskModels& models, const std::string& owner_key,
                                  std::int64_t note_id);

}  // namespace orlix::ask
