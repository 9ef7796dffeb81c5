// A small GTK application with one focused text field, for the desktop input tests: it stands for the
// application a dictation pastes into. Started as
//   orlix-text-window-helper "<initial text>" <caret offset> [<selection start> <selection end>]
// it shows the window "Text Window Helper" (WM_CLASS "text-window-helper", "TextWindowHelper"), takes the
// input focus, and prints "focused" once its text field has it. Then it reads commands from standard input,
// one a line, and answers each with one line:
//   text            -> the field's whole text, with line feeds written as "\n"
//   copy <text>     -> puts <text> on the CLIPBOARD as the toolkit does for a user's Control+C; "copied"
//   clipboard       -> the CLIPBOARD's text as the toolkit reads it, or "(none)"
// It ends at the end of its standard input.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

GtkTextView* g_view = nullptr;
bool g_reported_focus = false;

std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      out += "\\n";
    } else {
      out += *p;
    }
  }
  return out;
}

void reply(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer) {
  if (!g_reported_focus) {
    g_reported_focus = true;
    reply("focused");
  }
  return FALSE;
}

void run_command(const std::string& line) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (line == "text") {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(g_view);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    reply(escaped(text));
    g_free(text);
  } else if (line.rfind("copy ", 0) == 0) {
    const std::string text = line.substr(5);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    gtk_clipboard_store(clipboard);
    reply("copied");
  } else if (line == "clipboard") {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    reply(text != nullptr ? escaped(text) : "(none)");
    g_free(text);
  } else {
    reply("unknown command");
  }
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
  if ((condition & G_IO_IN) == 0) {
    gtk_main_quit();
    return FALSE;
  }
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  std::string command(line, length);
  g_free(line);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  run_command(command);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  g_set_prgname("text-window-helper");
  gtk_init(&argc, &argv);
  gdk_set_program_class("TextWindowHelper");
  const char* initial = argc > 1 ? argv[1] : "";
  const int caret = argc > 2 ? std::atoi(argv[2]) : 0;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Text Window Helper");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
  g_view = GTK_TEXT_VIEW(gtk_text_view_new());
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(g_view);
  gtk_text_buffer_set_text(buffer, initial, -1);
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(buffer, &at, caret);
  gtk_text_buffer_place_cursor(buffer, &at);
  if (argc > 4) {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, std::atoi(argv[3]));
    gtk_text_buffer_get_iter_at_offset(buffer, &end, std::atoi(argv[4]));
    gtk_text_buffer_select_range(buffer, &end, &start);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  g_signal_connect(g_view, "focus-in-event", G_CALLBACK(on_focus_in), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(g_view));
  gtk_window_present(GTK_WINDOW(window));

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
  gtk_main();
  g_io_channel_unref(input);
  return 0;
}
