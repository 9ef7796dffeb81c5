#include "shell/web_view_host.h"

#include <algorithm>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "shell/bridge_protocol.h"
#include "shell/command_bridge.h"
#include "shell/content_security_policy.h"
#include "shell/frontend_assets.h"
#include "shell/initialisation_script.h"
#include "shell/navigation_policy.h"
#include "shell/opener_url.h"

namespace orlix::shell {
namespace {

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

}  // namespace

// One web view and what its callbacks need; owned by the host until the view is destroyed.
struct WebViewHost::View {
  WebViewHost* host;
  std::string label;
  std::uint64_t id;  // how the bridge knows the view; never reused
  WebKitWebView* web_view;
  WebKitUserContentManager* manager;  // held by the view
};

WebViewHost::WebViewHost(const ShellSettings& settings, WebViewHooks hooks, CommandBridge& bridge)
    : context_(webkit_web_context_new()), frame_sources_(frame_sources(settings)), hooks_(std::move(hooks)),
      bridge_(bridge) {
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
  for (auto& view : views_) {
    g_signal_handlers_disconnect_by_data(view->web_view, view.get());
    g_signal_handlers_disconnect_by_data(view->web_view, &hooks_);
    g_signal_handlers_disconnect_by_data(view->manager, view.get());
  }
  g_signal_handlers_disconnect_by_data(context_, &hooks_);
  g_object_unref(context_);
}

WebKitWebView* WebViewHost::create_web_view(std::string label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Every window shows the same application's page, so the views after the first share its web process:
  // each further process would hold another copy of the whole web engine (well over 100 MiB) for a page as
  // trusted as the first. Each view keeps its own content manager, settings and bridge handler.
  WebKitWebView* related = views_.empty() ? nullptr : views_.front()->web_view;
  auto* web_view = WEBKIT_WEB_VIEW(related != nullptr
                                       ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                      "user-content-manager", manager, nullptr)
                                       : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                      "user-content-manager", manager, nullptr));
  g_object_unref(manager);  // the view holds it
  auto& view = *views_.emplace_back(new View{this, std::move(label), ++last_view_id_, web_view, manager});
  bridge_.set_window_label(view.id, view.label);

  g_signal_connect(manager, (std::string("script-message-received::") + kBridgeHandlerName).c_str(),
                   G_CALLBACK(on_script_message), &view);
  webkit_user_content_manager_register_script_message_handler(manager, kBridgeHandlerName);

  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), &view);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &view);
  g_signal_connect(web_view, "destroy", G_CALLBACK(on_destroyed), &view);
  g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(web_view, "show-notification", G_CALLBACK(on_show_notification), &hooks_);
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), &hooks_);

  WebKitSettings* web_settings = webkit_web_view_get_settings(web_view);
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  // A page kept for going back would come back with the token of a load that has ended, and so without a
  // working bridge: every page is loaded afresh instead.
  webkit_settings_set_enable_page_cache(web_settings, FALSE);
  return web_view;
}

void WebViewHost::install_bridge_script(View& view, const std::string& token) {
  const std::string source = initialisation_script(kRuntimePlatform, token);
  // WebKit itself only puts the script into top documents of the application's origin; the script checks
  // that again before it sets up the bridge.
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const gchar* const allow_list[] = {app_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_remove_all_scripts(view.manager);
  webkit_user_content_manager_add_script(view.manager, script);
  webkit_user_script_unref(script);
}

void WebViewHost::open_outside(const char* uri) {
  if (uri != nullptr && checked_opener_url(uri) && hooks_.open_url) hooks_.open_url(uri);
}

// New windows (target "_blank", window.open) never open in the application: the address goes to the user's
// own applications when the opener takes it. A navigation to anything but the application's page, the blank
// page and the frame sources is refused the same way. WebKit cannot yet say whether such a navigation is for
// the top page or a frame, so the response stage refuses a top page from the frame sources, before any of it
// is shown; it is also where each load of the application's page gets its new bridge token, before its
// document exists.
gboolean WebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data) {
  auto& view = *static_cast<View*>(data);
  WebViewHost& host = *view.host;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
    if (uri != nullptr && is_app_page(uri)) {
      install_bridge_script(view, host.bridge_.begin_page_load(view.id));
      return FALSE;
    }
    host.open_outside(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
      may_start_navigation(uri, host.frame_sources_)) {
    return FALSE;
  }
  host.open_outside(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A document of another origin should never become a view's top page; should one get there all the same, it
// gets no bridge script and none of its messages is taken.
void WebViewHost::on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(web_view);
  if (uri != nullptr && is_app_page(uri)) return;
  auto& view = *static_cast<View*>(data);
  view.host->bridge_.end_page(view.id);
  webkit_user_content_manager_remove_all_scripts(view.manager);
}

// The handler is visible to every frame of the page. Only messages posted while the view shows the
// application's page go on to the bridge, whose gate wants the token of the page's load; the rest are only
// counted, without being read.
void WebViewHost::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto& view = *static_cast<View*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  const char* uri = webkit_web_view_get_uri(view.web_view);
  if (!jsc_value_is_string(value)) {
    view.host->bridge_.drop_message(0);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  const std::string_view message = text != nullptr ? text : "";
  if (uri != nullptr && is_app_page(uri)) {
    view.host->bridge_.handle_message(view.id, message);
  } else {
    view.host->bridge_.drop_message(message.size());
  }
  g_free(text);
}

void WebViewHost::on_destroyed(GtkWidget*, gpointer data) {
  auto* view = static_cast<View*>(data);
  WebViewHost& host = *view->host;
  g_signal_handlers_disconnect_by_data(view->web_view, view);
  g_signal_handlers_disconnect_by_data(view->manager, view);
  host.bridge_.end_page(view->id);
  std::erase_if(host.views_, [view](const std::unique_ptr<View>& v) { return v.get() == view; });
}

void WebViewHost::load_route(WebKitWebView* view, std::string_view route) {
  webkit_web_view_load_uri(view, frontend_url(route).c_str());
}

WebKitWebView* WebViewHost::find(std::string_view label) const {
  for (const auto& view : views_) {
    if (view->label == label) return view->web_view;
  }
  return nullptr;
}

void WebViewHost::run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebViewHost::run_script_everywhere(const std::string& script) {
  for (const auto& view : views_) run_script(view->web_view, script);
}

void WebViewHost::run_bridge_script(std::uint64_t id, const std::string& script) {
  for (const auto& view : views_) {
    if (view->id == id) run_script(view->web_view, script);
  }
}

}  // namespace orlix::shell
