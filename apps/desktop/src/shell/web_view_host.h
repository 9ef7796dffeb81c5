// Makes and keeps track of the web views of every window: one web context serving the embedded front end
// under the content security policy, and per web view the initialisation script, the command bridge's message
// handler and the plugin behaviours (native alert and confirm dialogs, desktop notifications, links for other
// windows opened by the user's own applications).
//   WebViewHost host(settings, hooks, bridge_token);
//   WebKitWebView* view = host.create_web_view("recording-overlay");
//   host.load_route(view, "index.html#/overlay");
// Every member runs on the GTK thread. The host must outlive its web views.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/shell_settings.h"

namespace orlix::shell {

// What the web views need from the rest of the shell.
struct WebViewHooks {
  // A message posted by a page to the bridge; `view` is the page's web view.
  std::function<void(WebKitWebView* view, std::string message)> on_message;
  // A desktop notification asked for by a page; returns false when it could not be shown.
  std::function<bool(const std::string& title, const std::string& body)> notify;
  // Whether page notifications are allowed (mirrors whether the desktop can show them).
  std::function<bool()> notifications_allowed;
  // An address a page wants opened outside the web view (already checked by the caller).
  std::function<void(const std::string& url)> open_url;
};

class WebViewHost {
 public:
  // `bridge_token` goes into every page's bridge script (see initialisation_script.h).
  WebViewHost(const ShellSettings& settings, WebViewHooks hooks, std::string_view bridge_token);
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

  WebKitWebContext* context() const { return context_; }

 private:
  struct Entry {
    std::string label;
    WebKitWebView* view;
  };
  static void on_destroyed(GtkWidget* widget, gpointer self);

  WebKitWebContext* context_;
  std::string script_;
  WebViewHooks hooks_;
  std::vector<Entry> views_;
};

}  // namespace orlix::shell
