// MessageDialogs that answer from a script, in order, and record every dialog they were asked to show; once
// the script is used up every answer is the default (Cancelled unless set). A test may run code while a dialog
// is "on screen" (another holder taking the account's lock) through on_ask, which runs before the answer.
//   fakes.message_dialogs.script({DialogAnswer::Confirmed});
//   EXPECT_EQ(fakes.message_dialogs.shown().at(0).confirm_label, "Reveal");
// Answers on the caller's thread, before ask() returns. Safe from any thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/message_dialogs.h"

namespace orlix::platform::testing {

class FakeMessageDialogs : public MessageDialogs {
 public:
  void ask(MessageDialogRequest request, DialogAnswerHandler on_answer) override {
    DialogAnswer answer;
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      shown_.push_back(std::move(request));
      if (script_.empty()) {
        answer = default_answer_;
      } else {
        answer = script_.front();
        script_.pop_front();
      }
      hook = on_ask_;
    }
    if (hook) hook();
    on_answer(answer);
  }

  // The answers of the next dialogs, in order.
  void script(std::vector<DialogAnswer> answers) {
    std::lock_guard lock(mu_);
    script_.insert(script_.end(), answers.begin(), answers.end());
  }
  void set_default_answer(DialogAnswer answer) {
    std::lock_guard lock(mu_);
    default_answer_ = answer;
  }
  // Runs on the caller's thread after a dialog is recorded and before it is answered, outside the fake's lock.
  void on_ask(std::function<void()> hook) {
    std::lock_guard lock(mu_);
    on_ask_ = std::move(hook);
  }
  std::vector<MessageDialogRequest> shown() const {
    std::lock_guard lock(mu_);
    return shown_;
  }

 private:
  mutable std::mutex mu_;
  std::deque<DialogAnswer> script_;
  DialogAnswer default_answer_ = DialogAnswer::Cancelled;
  std::function<void()> on_ask_;
  std::vector<MessageDialogRequest> shown_;
};

}  // namespace orlix::platform::testing
