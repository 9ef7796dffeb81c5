/*
 * Builds a warning dialog on the GTK thread and makes sure its handler is called once, whatever
 * becomes of the dialog. The handler travels in a small holder, first with the queued work and
 * then with the widget, and whichever holder still has it when destroyed answers Unavailable.
 */
#include "shell/gtk_message_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "shell/gtk_thread.h"

namespace orlix::shell {
namespace {

// Lives as long as the dialog widget; answers Unavailable from its destructor when no button answered.
struct PendingAnswer {
  explicit PendingAnswer(platform::DialogAnswerHandler handler) : on_answer(std::move(handler)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  platform::DialogAnswerHandler on_answer;
  void answer(platform::DialogAnswer answer) {
    // Emptying the member before the call makes a second answer a no-op, including the one from
    // the destructor.
    if (auto handler = std::exchange(on_answer, nullptr)) handler(answer);
  }
  ~PendingAnswer() { answer(platform::DialogAnswer::Unavailable); }
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  // The answer has to come before the destroy, which deletes the holder and would otherwise report
  // Unavailable. Closing the dialog gives a response other than accept and so counts as Cancelled.
  static_cast<PendingAnswer*>(data)->answer(response == GTK_RESPONSE_ACCEPT ? platform::DialogAnswer::Confirmed
                                                                             : platform::DialogAnswer::Cancelled);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void GtkMessageDialogs::ask(platform::MessageDialogRequest request, platform::DialogAnswerHandler on_answer) {
  auto pending = std::make_shared<PendingAnswer>(std::move(on_answer));
  run_on_gtk_thread([parent = parent_, request = std::move(request), pending]() mutable {
    GtkWindow* owner = parent ? parent() : nullptr;
    // The title goes in as an argument of "%s", so a percent sign in it is shown as text.
    GtkWidget* dialog = gtk_message_dialog_new(owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", request.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.confirm_label.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // The answer's state belongs to the widget from here on: a destroyed dialog still answers, once.
    auto* owned = new PendingAnswer(std::exchange(pending->on_answer, nullptr));
    g_object_set_data_full(G_OBJECT(dialog), "orlix-pending-answer", owned,
                           [](gpointer data) { delete static_cast<PendingAnswer*>(data); });
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), owned);
    gtk_widget_show_all(dialog);
  });
}

}  // namespace orlix::shell
