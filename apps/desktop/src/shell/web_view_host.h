// Makes and keeps track of the web views of every window: one web context serving the embedded front end
// under the content security policy, and per web view the navigation policy (navigation_policy.h: only the
// application's page is ever a view's top page; other addresses go to the user's own applications), the
// initialisation script with the token of each load of the application's page, the command bridge's message
// handler and the plugin behaviours (native alert and confirm dialogs, desktop notifications, links for other
// windows opened by the user's own applications).
//   WebViewHost host(settings, hooks, bridge);
//   WebKitWebView* view = host.create_web_view("recording-overlay");
//   host.load_route(view, "index.html#/overlay");
// Every member runs on the GTK thread. The host must outlive its web views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/shell_settings.h"

namespace orlix::shell {

// What the web views need from the rest of the shell.
struct WebViewHooks {
  // A desktop notification asked for by a page; returns false when it could not be shown.
  std::function<bool(const std::string& title, const std::string& body)> notify;
  // Whether page notifications are allowed (mirrors whether the desktop can show them).
  std::function<bool()> notifications_allowed;
  // An address a page wanted to open in a new window or to navigate to, for the user's own applications
  // (already checked with checked_opener_url).
  std::function<void(const std::string& url)> open_url;
};

class CommandBridge;

class WebViewHost {
 public:
  // `bridge` receives the messages of the application's pages and hands out the token of each of their loads;
  // it must outlive the host.
  WebViewHost(const ShellSettings& settings, WebViewHooks hooks, CommandBridge& bridge);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // A new web view for the window `label`, with a floating reference for the window to take. It is
  // forgotten when destroyed.
  WebKitWebView* create_web_view(std::string label);
  // Loads the front-end page `route` ("index.html", "index.html#/overlay").
  void load_route(WebKitWebView* view, std::string_view route);
  // The live web view of the window `label`, or null.
  WebKitWebView* find(std::string_view label) const;
  // Runs `script` in `view`'s page; a failure is logged at DEBUG (the page may be loading).
  void run_script(WebKitWebView* view, const std::string& script);
  // Runs `script` in every live web view.
  void run_script_everywhere(const std::string& script);
  // Runs `script` in the web view that the bridge knows as `view`; nothing when that view is gone.
  void run_bridge_script(std::uint64_t view, const std::string& script);

  WebKitWebContext* context() const { return context_; }

 private:
  struct View;
  static gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer view);
  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer view);
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer view);
  static void on_destroyed(GtkWidget* widget, gpointer view);
  // Gives the next document of `view` the bridge script carrying `token`.
  static void install_bridge_script(View& view, const std::string& token);
  // Hands `uri` to the opener hook when the opener takes such addresses.
  void open_outside(const char* uri);

  WebKitWebContext* context_;
  std::vector<std::string> frame_sources_;
  WebViewHooks hooks_;
  CommandBridge& bridge_;
  std::vector<std::unique_ptr<View>> views_;
  std::uint64_t last_view_id_ = 0;
};

}  // namespace orlix::shell
