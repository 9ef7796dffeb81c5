// The start-up baseline: a bare GTK window titled "Orlix" with one WebKitGTK view that loads the same embedded
// page as the application, with the same bridge script. Its bridge answers every call at once from the GTK
// thread (get_settings with an empty object), with no core behind it. When the page reports its first bridge
// reply (its log_frontend_event call) the program writes the line "Frontend event: <message>" to stderr.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/content_security_policy.h"
#include "shell/frontend_assets.h"
#include "shell/initialisation_script.h"
#include "shell/shell_settings.h"

namespace {

constexpr const char* kToken = "bench-bridge-token";

void answer(WebKitWebView* view, std::uint64_t id, const std::string& reply_json) {
  const std::string script =
      "window.__ORLIX_BRIDGE__.settle(" + std::to_string(id) + ",true," + reply_json + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  if (message.rfind(kToken, 0) != 0) return;
  const auto call = nlohmann::json::parse(message.substr(std::string(kToken).size()), nullptr, false);
  if (!call.is_object() || !call.contains("id") || !call.contains("cmd")) return;
  const auto id = call["id"].get<std::uint64_t>();
  const auto cmd = call["cmd"].get<std::string>();
  if (cmd == "get_settings") {
    answer(view, id, "{}");
  } else if (cmd == "plugin:app|version") {
    answer(view, id, "\"0\"");
  } else {
    if (cmd == "log_frontend_event" && call.contains("args") && call["args"].contains("message")) {
      std::fprintf(stderr, "Frontend event: %s\n", call["args"]["message"].get<std::string>().c_str());
      std::fflush(stderr);
    }
    answer(view, id, "null");
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  orlix::shell::register_frontend_scheme(context,
                                         orlix::shell::content_security_policy(orlix::shell::ShellSettings{}));

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string source = orlix::shell::initialisation_script(orlix::shell::kRuntimePlatform, kToken);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(manager, "orlix");

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager, nullptr));
  g_signal_connect(manager, "script-message-received::orlix", G_CALLBACK(on_message), view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Orlix");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), orlix::shell::frontend_url("index.html").c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
