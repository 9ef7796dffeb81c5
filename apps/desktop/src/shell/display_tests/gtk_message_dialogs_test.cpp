/*
 * Checks that a reveal request handed to GtkMessageDialogs turns into a modal GTK dialog and ends
 * in exactly one answer. The fixture opens a parent window, sends the request from a second thread
 * and runs the main loop until a dialog with the request's title is visible. One test then
 * inspects that dialog through GTK and through a separate X client, and the parameterised test
 * ends it in different ways. Because the title is the only key for finding a dialog, no two
 * dialogs with that title may be open at once.
 */
#include "shell/gtk_message_dialogs.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace orlix::shell {
namespace {

using platform::DialogAnswer;
using testing::pump_until;

const platform::MessageDialogRequest kReveal{
    .title = "Reveal recovery code?",
    .message = "Anyone with this recovery code can read your synchronized history. Reveal it only in a private place.",
    .confirm_label = "Reveal",
    .cancel_label = "Cancel"};

// The open message dialog titled `title`, or nullptr.
GtkWidget* find_dialog(const std::string& title) {
  // The returned list is ours but the windows in it are not, so g_list_free() releases the nodes
  // and leaves the windows alone.
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    const char* t = gtk_window_get_title(window);
    // An untitled window has a null title, which must not reach the string comparison. A hidden
    // dialog does not count, so a nullptr result means gone from the screen, not necessarily
    // destroyed.
    if (GTK_IS_MESSAGE_DIALOG(window) && t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(window))) {
      found = GTK_WIDGET(window);
    }
  }
  g_list_free(toplevels);
  return found;
}

// The buttons under `widget`, depth first: for a dialog, the buttons of its action area in the order they stand
// (its message area holds none).
void collect_buttons(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  // A GtkButton is itself a container, so the button test has to come before the container test;
  // the search stops there and does not descend into its label.
  if (GTK_IS_BUTTON(widget)) {
    out.push_back(widget);
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* it = children; it != nullptr; it = it->next) collect_buttons(GTK_WIDGET(it->data), out);
  g_list_free(children);
}

std::vector<GtkWidget*> dialog_buttons(GtkWidget* dialog) {
  std::vector<GtkWidget*> buttons;
  collect_buttons(dialog, buttons);
  return buttons;
}

// The labels of the dialog's buttons, in the order they stand.
std::vector<std::string> button_labels(GtkWidget* dialog) {
  std::vector<std::string> labels;
  for (GtkWidget* button : dialog_buttons(dialog)) {
    if (const char* text = gtk_button_get_label(GTK_BUTTON(button))) labels.emplace_back(text);
  }
  return labels;
}

GtkWidget* button_labelled(GtkWidget* dialog, const std::string& label) {
  for (GtkWidget* button : dialog_buttons(dialog)) {
    const char* text = gtk_button_get_label(GTK_BUTTON(button));
    if (text != nullptr && label == text) return button;
  }
  return nullptr;
}

class GtkMessageDialogsTest : public ::testing::Test {
 protected:
  GtkMessageDialogsTest() {
    parent_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(parent_), "Orlix dialog parent");
    gtk_widget_show(parent_);
  }
  ~GtkMessageDialogsTest() override {
    // A failed assertion can leave the dialog open, and the next test would then find it by title
    // and take it for its own.
    if (GtkWidget* left = find_dialog(kReveal.title)) gtk_widget_destroy(left);
    gtk_widget_destroy(parent_);
  }

  // Asks from another thread, as a command does, then waits for the dialog to be on screen.
  GtkWidget* ask_and_wait() {
    // The join happens before the loop is pumped, so ask() has to return without waiting for the
    // GTK thread; if it waited, both threads would hang here.
    std::thread([this] { dialogs_.ask(kReveal, [this](DialogAnswer a) { answers_.push_back(a); }); }).join();
    GtkWidget* dialog = nullptr;
    pump_until([&] { return (dialog = find_dialog(kReveal.title)) != nullptr; });
    return dialog;
  }

  GtkWidget* parent_;
  // The lambda reads parent_ when it is called, not when it is made. That matters because this
  // member is initialised before the constructor body assigns parent_.
  GtkMessageDialogs dialogs_{[this] { return GTK_WINDOW(parent_); }};
  std::vector<DialogAnswer> answers_;  // touched on this (the GTK) thread only
};

TEST_F(GtkMessageDialogsTest, ShowsAModalDialogOverTheParentWithTheGivenTexts) {
  GtkWidget* dialog = ask_and_wait();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(parent_));
  gchar* primary = nullptr;
  gchar* secondary = nullptr;
  g_object_get(dialog, "text", &primary, "secondary-text", &secondary, nullptr);
  EXPECT_STREQ(primary, kReveal.title.c_str());
  EXPECT_STREQ(secondary, kReveal.message.c_str());
  g_free(primary);
  g_free(secondary);
  EXPECT_EQ(button_labels(dialog), (std::vector<std::string>{"Cancel", "Reveal"}));

  // A second connection shows what the X server knows, which can lag behind GTK's own view of the
  // window, hence the pumping until the window is found and viewable.
  testing::SessionClient x;
  EXPECT_TRUE(pump_until([&] {
    const auto window = x.find_window(kReveal.title);
    return window != 0 && x.is_viewable(window);
  })) << "other clients see the dialog on screen";
  EXPECT_TRUE(answers_.empty()) << "nothing is answered before the user acts";
}

struct AnswerCase {
  const char* name;
  void (*act)(GtkWidget* dialog);
  DialogAnswer expected;
};

const AnswerCase kAnswers[] = {
    {"confirm_button", [](GtkWidget* d) { gtk_button_clicked(GTK_BUTTON(button_labelled(d, "Reveal"))); },
     DialogAnswer::Confirmed},
    {"cancel_button", [](GtkWidget* d) { gtk_button_clicked(GTK_BUTTON(button_labelled(d, "Cancel"))); },
     DialogAnswer::Cancelled},
    {"closed_by_the_window_manager",
     [](GtkWidget* d) {
       // The request travels through the X server on another connection, so the dialog sees it
       // only once the test pumps the loop after act() has returned.
       testing::SessionClient x;
       x.request_close(gdk_x11_window_get_xid(gtk_widget_get_window(d)));
     },
     DialogAnswer::Cancelled},
    {"destroyed_unanswered", [](GtkWidget* d) { gtk_widget_destroy(d); }, DialogAnswer::Unavailable},
};

class GtkMessageDialogAnswers : public GtkMessageDialogsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(GtkMessageDialogAnswers, AnswerOnceAndCloseTheDialog) {
  GtkWidget* dialog = ask_and_wait();
  ASSERT_NE(dialog, nullptr);
  GetParam().act(dialog);
  // The answer and the closing may come in either order, so the wait needs both.
  ASSERT_TRUE(pump_until([&] { return !answers_.empty() && find_dialog(kReveal.title) == nullptr; }));
  // A few more turns of the loop: a second answer would arrive here.
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  // Comparing the whole vector checks the count as well as the value: {Confirmed, Unavailable}
  // would fail where {Confirmed} is expected.
  EXPECT_EQ(answers_, std::vector<DialogAnswer>{GetParam().expected});
}

// The case name becomes the end of the test name, as in
// AnswerOnceAndCloseTheDialog/confirm_button, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, GtkMessageDialogAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::shell
