// The error of the sync domain code: composing local rows into documents, preparing the outbox, decoding and
// applying received documents. Callers branch on kind(); the display text is for logs and carries no document
// content. A database failure keeps the database layer's error unchanged.
//   return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
//   return SyncDomainError::database(std::move(r).error());
// Where a document is refused, the kinds are named for the receiving side: a document that breaks a rule
// (also a set naming a missing exercise, or a catalogue exercise composed as a document) is
// InvalidRemoteObject, a local change between decision and write is LocalStateChanged, and a failed
// personal-record rebuild is FitnessRecalculation.
#pragma once

#include <optional>
#include <string>

#include "orlix/core/error.h"

namespace orlix::sync::domain {

class SyncDomainError {
 public:
  enum class Kind {
    Database,              // a statement failed; database_error() holds the database layer's error
    Json,                  // a plaintext is not the JSON of its document, or a document could not be written
    UnsupportedKind,       // the kind has no document form, or a document does not fit the kind it is applied as
    InvalidRemoteObject,   // a document, revision or link breaks a rule of the sync documents
    RejectedEnvelope,      // an envelope fails its checks or cannot be opened
    LocalStateChanged,     // the entity changed locally between the decision to apply and the write
    FitnessRecalculation,  // personal records could not be rebuilt
  };

  explicit SyncDomainError(Kind kind) : kind_(kind) {}
  static SyncDomainError database(error::Error e);
  // A plaintext that did not read as its document; keeps the reader's error, whose text may quote the document.
  static SyncDomainError json(error::Error reader_error);

  Kind kind() const { return kind_; }
  // The database layer's error of a Database failure; null for every other kind.
  const error::Error* database_error() const { return kind_ == Kind::Database ? &*cause_ : nullptr; }
  // The JSON reader's error of a Json failure made by json(); null otherwise. Never part of to_string().
  const error::Error* json_error() const { return kind_ == Kind::Json && cause_ ? &*cause_ : nullptr; }
  // "sync database error: " and the database error's text, or the kind's fixed text.
  std::string to_string() const;

 private:
  Kind kind_;
  std::optional<error::Error> cause_;
};

}  // namespace orlix::sync::domain
