// RoomFailure<Kind>: how a room of the application fails. The kind is what callers act on (retry, queue,
// fall back); the text the system shows for it travels beside the kind, so the command layer answers with it
// unchanged and no caller ever needs to read it. A room declares its kinds and its result type once:
//   enum class CaptureFailureKind { NotFound, Busy, Store };
//   using Failure = RoomFailure<CaptureFailureKind>;
//   template <class T> using CaptureResult = Expected<T, Failure>;
//   return Failure(CaptureFailureKind::NotFound, "Note not found");       // a text the system fixes
//   if (!row) return Failure(CaptureFailureKind::Store, row.error());     // a lower layer's error as cause
//   return Failure(Kind::Store, "Failed to save recording: ", saved.error());  // the cause under a fixed lead
//   return failure_as(Kind::Failed, "Failed to stop recording: ", stopped.error());  // another room's, led
//   if (r.error().kind() == CaptureFailureKind::Busy) ...                  // never r.error().text() == ...
// A cause is kept whole (any error type with a to_string()), so its text is written only where it is shown.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "orlix/core/error.h"

namespace orlix {

// An error type whose display text a failure can carry: error::Error, DbError, the domain modules' errors, ...
template <class E>
concept DescribedError = requires(const E& e) {
  { e.to_string() } -> std::convertible_to<std::string>;
};

// The lower layer's error a failure came from, of whatever type that layer fails with.
class FailureCause {
 public:
  template <DescribedError E>
  explicit FailureCause(E error) : held_(std::make_shared<const Held<E>>(std::move(error))) {}

  std::string text() const { return held_->text(); }
  // The cause as the error type it was made from; null when it is of another type.
  template <class E>
  const E* as() const {
    const auto* held = dynamic_cast<const Held<E>*>(held_.get());
    return held ? &held->error : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual std::string text() const = 0;
  };
  template <class E>
  struct Held final : Base {
    explicit Held(E e) : error(std::move(e)) {}
    std::string text() const override { return error.to_string(); }
    E error;
  };
  std::shared_ptr<const Base> held_;
};

template <class Kind>
class RoomFailure {
 public:
  // A failure whose text the system fixes.
  RoomFailure(Kind kind, std::string text) : kind_(kind), lead_(std::move(text)) {}
  // A failure of a lower layer: its text is the cause's display text.
  template <DescribedError E>
  RoomFailure(Kind kind, E cause) : kind_(kind), cause_(FailureCause(std::move(cause))) {}
  // A failure of a lower layer under a fixed lead: "Failed to save recording: " followed by the cause's text.
  template <DescribedError E>
  RoomFailure(Kind kind, std::string lead, E cause)
      : kind_(kind), lead_(std::move(lead)), cause_(FailureCause(std::move(cause))) {}
  // Another room's failure as this room's `kind`: its lead and cause travel on unchanged.
  template <class OtherKind>
  RoomFailure(Kind kind, const RoomFailure<OtherKind>& other) : kind_(kind), lead_(other.lead_), cause_(other.cause_) {}
  // The same under a fixed lead of this room's: "Failed to stop recording: " followed by the other's text.
  template <class OtherKind>
  RoomFailure(Kind kind, std::string lead, const RoomFailure<OtherKind>& other)
      : kind_(kind), lead_(std::move(lead) + other.lead_), cause_(other.cause_) {}

  Kind kind() const { return kind_; }
  // The lower layer's error::Error this failure came from; null for a fixed text or a cause of another type.
  const error::Error* cause() const { return cause_as<error::Error>(); }
  template <class E>
  const E* cause_as() const {
    return cause_ ? cause_->as<E>() : nullptr;
  }
  // The text the front end shows: the fixed text, or the lead followed by the cause's display text.
  std::string text() const { return cause_ ? lead_ + cause_->text() : lead_; }

  friend bool operator==(const RoomFailure& a, const RoomFailure& b) {
    return a.kind_ == b.kind_ && a.text() == b.text();
  }

 private:
  template <class>
  friend class RoomFailure;

  Kind kind_;
  std::string lead_;
  std::optional<FailureCause> cause_;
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
  return RoomFailure<Kind>(kind, other);
}

// The same behind a fixed lead of this room's: the text reads `lead` followed by the other's text, and the
// other's cause is still this failure's cause.
template <class Kind, class OtherKind>
RoomFailure<Kind> failure_as(Kind kind, std::string lead, const RoomFailure<OtherKind>& other) {
  return RoomFailure<Kind>(kind, std::move(lead), other);
}

}  // namespace orlix
