// Message dialogs over GTK: a modal GtkMessageDialog over the window that `parent` names (the main window),
// with the title as its window title and primary text, the message as secondary text, the cancel button
// first and the default, so Return or Escape never reveals anything by accident.
//   GtkMessageDialogs dialogs([this] { return main_window_; });
//   dialogs.ask(request, [](platform::DialogAnswer answer) { ... });   // answered on the GTK thread
// Safe from any thread: the dialog is built on the GTK thread (at once when called there) and ask() never
// waits for it. The answer runs on the GTK thread: Confirmed for the confirm button, Cancelled for the cancel
// button or a closed dialog, Unavailable when the dialog is destroyed unanswered (the application quitting).
#pragma once

#include <functional>

#include "platform/message_dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace orlix::shell {

class GtkMessageDialogs final : public platform::MessageDialogs {
 public:
  // Called on the GTK thread for each dialog; may return nullptr (the dialog then has no parent).
  using ParentWindow = std::function<GtkWindow*()>;

  explicit GtkMessageDialogs(ParentWindow parent = {}) : parent_(std::move(parent)) {}

  void ask(platform::MessageDialogRequest request, platform::DialogAnswerHandler on_answer) override;

 private:
  ParentWindow parent_;
};

}  // namespace orlix::shell
