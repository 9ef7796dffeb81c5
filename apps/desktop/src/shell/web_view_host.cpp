#include "shell/web_view_host.h"

#include <algorithm>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "shell/bridge_protocol.h"
#include "shell/content_security_policy.h"
#include "shell/frontend_assets.h"
#include "shell/initialisation_script.h"
#include "shell/opener_url.h"

namespace orlix::shell {
namespace {

std::string message_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* entry = static_cast<std::pair<WebViewHooks*, WebKitWebView*>*>(data);
  if (entry->first->on_message) entry->first->on_message(entry->second, message_text(result));
}

// alert() and confirm() become native dialogs; prompts and leave-page questions keep WebKit's own handling.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* native = gtk_message_dialog_new(
      gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(native), "Orlix");
  // Answered asynchronously: the page waits for close() while the main loop keeps running.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
                     if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                       webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
                     }
                     webkit_script_dialog_close(script_dialog);
                     webkit_script_dialog_unref(script_dialog);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   dialog);
  gtk_widget_show(native);
  return TRUE;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto* hooks = static_cast<WebViewHooks*>(data);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  if (hooks->notify) hooks->notify(title ? title : "", body ? body : "");
  return TRUE;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  auto* hooks = static_cast<WebViewHooks*>(data);
  if (hooks->notifications_allowed && hooks->notifications_allowed()) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// A page asking for a new window (target "_blank", window.open) gets the address opened by the user's own
// applications when the opener allows it; the web view never opens a second window of its own.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  auto* hooks = static_cast<WebViewHooks*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && checked_opener_url(uri) && hooks->open_url) hooks->open_url(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

WebViewHost::WebViewHost(const ShellSettings& settings, WebViewHooks hooks, std::string_view bridge_token)
    : context_(webkit_web_context_new()),
      script_(initialisation_script(kRuntimePlatform, bridge_token)),
      hooks_(std::move(hooks)) {
  register_frontend_scheme(context_, content_security_policy(settings));
  g_signal_connect(context_, "initialize-notification-permissions",
                   G_CALLBACK(+[](WebKitWebContext* context, gpointer data) {
                     auto* hooks = static_cast<WebViewHooks*>(data);
                     WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(frontend_url("").c_str());
                     GList* origins = g_list_append(nullptr, origin);
                     const bool allowed = hooks->notifications_allowed && hooks->notifications_allowed();
                     webkit_web_context_initialize_notification_permissions(context, allowed ? origins : nullptr,
                                                                            allowed ? nullptr : origins);
                     g_list_free(origins);
                     webkit_security_origin_unref(origin);
                   }),
                   &hooks_);
}

WebViewHost::~WebViewHost() {
  for (auto& entry : views_) g_signal_handlers_disconnect_by_data(entry.view, this);
  g_object_unref(context_);
}

WebKitWebView* WebViewHost::create_web_view(std::string label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            manager, nullptr));
  g_object_unref(manager);  // the view holds it

  auto* message_target = new std::pair<WebViewHooks*, WebKitWebView*>(&hooks_, view);
  g_signal_connect_data(manager, (std::string("script-message-received::") + kBridgeHandlerName).c_str(),
                        G_CALLBACK(on_script_message), message_target,
                        [](gpointer data, GClosure*) { delete static_cast<std::pair<WebViewHooks*, WebKitWebView*>*>(data); },
                        GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler(manager, kBridgeHandlerName);

  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), &hooks_);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &hooks_);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &hooks_);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroyed), this);

  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);

  views_.push_back(Entry{std::move(label), view});
  return view;
}

void WebViewHost::on_destroyed(GtkWidget* widget, gpointer self) {
  auto& views = static_cast<WebViewHost*>(self)->views_;
  views.erase(std::remove_if(views.begin(), views.end(),
                             [widget](const Entry& e) { return GTK_WIDGET(e.view) == widget; }),
              views.end());
}

void WebViewHost::load_route(WebKitWebView* view, std::string_view route) {
  webkit_web_view_load_uri(view, frontend_url(route).c_str());
}

WebKitWebView* WebViewHost::find(std::string_view label) const {
  for (const auto& e : views_) {
    if (e.label == label) return e.view;
  }
  return nullptr;
}

void WebViewHost::run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebViewHost::run_script_everywhere(const std::string& script) {
  for (const auto& e : views_) run_script(e.view, script);
}

}  // namespace orlix::shell
