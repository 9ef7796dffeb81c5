// RoomFailure<Kind>: how a room of the application fails. The kind is what callers act on (retry, queue,
// fall back); the text the system shows for it travels beside the kind, so the command layer answers with it
// unchanged and no caller ever needs to read it. A room declares its kinds and its result type once:
//   enum class CaptureFailureKind { NotFound, Busy, Store };
//   using Failure = RoomFailure<CaptureFailureKind>;
//   template <class T> using CaptureResult = Expected<T, Failure>;
//   return Failure(CaptureFailureKind::NotFound, "Note not found");       // a text the system fixes
//   if (!row) return Failure(CaptureFailureKind::Store, row.error());     // a lower layer's error as cause
//   if (r.error().kind() == CaptureFailureKind::Busy) ...                  // never r.error().text() == ...
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "orlix/core/error.h"

namespace orlix {

template <class Kind>
class RoomFailure {
 public:
  // A failure whose text the system fixes.
  RoomFailure(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  // A failure of a lower layer: its text is the cause's display text.
  RoomFailure(Kind kind, error::Error cause) : kind_(kind), cause_(std::move(cause)) {}

  Kind kind() const { return kind_; }
  // The lower layer's error this failure came from; null for a fixed text.
  const error::Error* cause() const { return cause_ ? &*cause_ : nullptr; }
  // The text the front end shows: the fixed text, or the cause's display text.
  std::string text() const { return cause_ ? cause_->to_string() : text_; }

  friend bool operator==(const RoomFailure&, const RoomFailure&) = default;

 private:
  Kind kind_;
  std::string text_;
  std::optional<error::Error> cause_;
};

// A lower layer's error as a room's failure: `not_found` when the error names something missing, `other`
// otherwise (the store or the service failed). The text stays the error's own.
template <class Kind>
RoomFailure<Kind> failure_of(error::Error cause, Kind not_found, Kind other) {
  const Kind kind = cause.kind() == error::ErrorKind::NotFound ? not_found : other;
  return RoomFailure<Kind>(kind, std::move(cause));
}

// Another room's failure as this room's `kind`, where one room calls another: the cause (or the fixed text)
// travels on unchanged.
template <class Kind, class OtherKind>
RoomFailure<Kind> failure_as(Kind kind, const RoomFailure<OtherKind>& other) {
  if (const error::Error* cause = other.cause()) return RoomFailure<Kind>(kind, *cause);
  return RoomFailure<Kind>(kind, other.text());
}

}  // namespace orlix
