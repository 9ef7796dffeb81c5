// The message dialogs of a process that has no windows (the command-line runner): nothing can be shown, so
// every question is answered Unavailable at once, on the caller's thread, before ask() returns. Stateless;
// safe from any thread.
#pragma once

#include "platform/message_dialogs.h"

namespace orlix::platform {

class HeadlessMessageDialogs final : public MessageDialogs {
 public:
  void ask(MessageDialogRequest, DialogAnswerHandler on_answer) override { on_answer(DialogAnswer::Unavailable); }
};

}  // namespace orlix::platform
