// Modal message dialogs: a title, a message and two buttons, whose answer arrives later through a callback, so
// no thread waits while the user reads. The desktop shell shows a toolkit dialog over the main window
// (shell/gtk_message_dialogs.h); a process without windows answers Unavailable at once
// (headless_message_dialogs.h); testing/fake_message_dialogs.h answers from a script and records what it showed.
//   dialogs.ask({.title = "Reveal recovery code?", .message = "...", .confirm_label = "Reveal",
//                .cancel_label = "Cancel"},
//               [call](DialogAnswer answer) { if (answer == DialogAnswer::Confirmed) ...; });
// Safe from any thread. The callback runs exactly once, on whichever thread the implementation answers from
// (the toolkit's thread for the desktop), and must not block.
#pragma once

#include <functional>
#include <string>

namespace orlix::platform {

struct MessageDialogRequest {
  std::string title;
  std::string message;
  std::string confirm_label;
  std::string cancel_label;
  friend bool operator==(const MessageDialogRequest&, const MessageDialogRequest&) = default;
};

// Confirmed only for the confirm button; Cancelled for the cancel button or a dialog closed without either;
// Unavailable when no dialog could be shown (no display, the dialog gone with the application).
enum class DialogAnswer { Confirmed, Cancelled, Unavailable };

using DialogAnswerHandler = std::function<void(DialogAnswer)>;

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // Shows the dialog and returns; `on_answer` runs once with the user's answer.
  virtual void ask(MessageDialogRequest request, DialogAnswerHandler on_answer) = 0;
};

}  // namespace orlix::platform
