// What a command answers: an encoded JSON value, or the message text that the front end shows. Handlers return
// a Reply; repository and service errors convert to their display text ("Database error: ..."), texts that the
// front end matches exactly are built with CommandError. Only the command layer builds a reply: a room fails
// with its own kinds, and commands/room_reply.h turns such a failure into one.
//   Reply get_note(const CommandCall& call) {
//     auto id = require_arg<std::int64_t>(call, "noteId");  if (!id) return id.error();
//     auto note = repo.find(*id);                            if (!note) return note.error();
//     return records::JsonText::of(to_value(*note));
//   }
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"
#include "records/json_text.h"

namespace orlix::commands {

// The failure of a command: exactly the text the front end receives.
class CommandError {
 public:
  explicit CommandError(std::string message) : message_(std::move(message)) {}
  CommandError(const error::Error& e) : message_(e.to_string()) {}  // NOLINT: implicit by design
  const std::string& message() const { return message_; }
  friend bool operator==(const CommandError&, const CommandError&) = default;

 private:
  std::string message_;
};

// The text of an error whose own message is what the front end shows, without the kind's prefix: the operating
// system's text of an Io error, the shell's text of an External service error. Other kinds keep their display
// text.
inline CommandError bare_error(const error::Error& e) {
  if (const auto* io = e.io_error()) return CommandError(error::describe_io_error(*io));
  if (e.kind() == error::ErrorKind::ExternalService || e.kind() == error::ErrorKind::IoMessage) {
    return CommandError(e.message());
  }
  return CommandError(e);
}

// A command's value or its failure. A shared error converts to its display text on the way in.
template <class T>
class [[nodiscard]] Outcome : public Expected<T, CommandError> {
 public:
  using Expected<T, CommandError>::Expected;
  Outcome(const error::Error& e) : Expected<T, CommandError>(CommandError(e)) {}  // NOLINT: implicit by design
};

using Reply = Outcome<records::JsonText>;

// The reply of an outcome: its error's text, or its value written as the body.
//   return reply_of(dictation::stop_dictation_and_paste(call.app, options));
template <class T>
Reply reply_of(const Outcome<T>& done) {
  if (!done) return done.error();
  return records::JsonText{records::reply_body(*done)};
}

// The reply of an outcome that answers nothing on success: null, or its error's text.
inline Reply null_reply_of(const Outcome<std::monostate>& done) {
  if (!done) return done.error();
  return records::JsonText::null();
}

}  // namespace orlix::commands
