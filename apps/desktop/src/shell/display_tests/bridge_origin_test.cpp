// The command bridge serves the application's own page only. With the real web view on the private display,
// the shell's web view host and command bridge and the core's dispatcher over a migrated database: the
// embedded front end loads and talks to the core, while a page of another origin (served by a loopback server
// of the test) that the page tries to show, by a link or by `location.href`, is never shown and is handed to
// the opener instead, and such a page framed in the application's page never gets the bridge. The probe page
// calls the bridge every way it can and fetches "/hit/<page>" when it finds one; that is never requested.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_app.h"
#include "orlix/net/testing/http_test_server.h"
#include "shell/command_bridge.h"
#include "shell/initialisation_script.h"
#include "shell/key_value_store.h"
#include "shell/web_view_host.h"
#include "x_session.h"

namespace orlix::shell {
namespace {

using testing::pump_until;

// Tries the bridge object, the raw message handler with calls of the kinds a page of another origin would
// want to make, and reports what it found: "/loaded-with-handler/<page>" or "/loaded/<page>" always,
// "/hit/<page>" only when it found a bridge to call.
constexpr const char* kProbePage = R"HTML(<!doctype html>
<html><body><script>
var page = location.pathname;
function report(what) { return fetch("/" + what + page, { cache: "no-store" }).catch(function () {}); }
var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orlix;
if (channel) {
  channel.postMessage(JSON.stringify({ id: 1, cmd: "" }));
  channel.postMessage(JSON.stringify({ id: 2, cmd: "update_settings", args: { settings: { probe: "written" } } }));
  channel.postMessage(JSON.stringify({ id: 3, cmd: "plugin:store|set", args: { store: "prefs", key: "probe", value: 1 } }));
  channel.postMessage(JSON.stringify({ id: 4, cmd: "plugin:process|exit", args: { code: 7 } }));
}
var bridge = window.invoke || (window.__ORLIX__ && window.__ORLIX__.invoke);
if (typeof bridge === "function") {
  report("hit");
  bridge("update_settings", { settings: { probe: "written" } });
  bridge("plugin:store|set", { store: "prefs", key: "probe", value: 1 });
  bridge("plugin:process|exit", { code: 7 });
}
report(channel ? "loaded-with-handler" : "loaded");
</script></body></html>)HTML";

// Runs `body` as an async function in the top page of `view` and returns its result as text, or "error: ..."
// when it threw.
std::string run_in_page(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, which may come after a give-up.
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          (*out)->text = std::string("error: ") + (error ? error->message : "unknown");
          if (error) g_error_free(error);
        } else {
          gchar* text = jsc_value_to_string(value);
          (*out)->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        (*out)->done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  pump_until([&] { return outcome->done; });
  return outcome->done ? outcome->text : "error: no answer";
}

// The web content processes among this process's descendants (WebKit starts them as its children, or as its
// sandbox's).
std::set<pid_t> web_content_processes() {
  std::map<pid_t, pid_t> parents;
  std::set<pid_t> web;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses itself.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    parents[pid] = std::stoi(stat.substr(close + 4));
    if (stat.compare(open + 1, close - open - 1, "WebKitWebProces") == 0) web.insert(pid);
  }
  std::set<pid_t> mine;
  for (const pid_t pid : web) {
    for (pid_t p = parents[pid]; p > 1; p = parents[p]) {
      if (p == getpid()) {
        mine.insert(pid);
        break;
      }
    }
  }
  return mine;
}

// The application as the desktop shell wires it, with the opener, the stores and the process exit recorded.
class BridgeOriginTest : public ::testing::Test {
 protected:
  BridgeOriginTest()
      : stores_(core_.dir.path() / "stores"),
        bridge_(core_.runtime,
                PluginEffects{.version = "9.8.7",
                              .stores = &stores_,
                              .exit = [this](int code) { exits_.push_back(code); }},
                BridgePages{.run_script = [this](std::uint64_t view, const std::string& script) {
                  if (host_) host_->run_bridge_script(view, script);
                }}) {
    bridge_.set_dispatcher(core_.core.dispatcher());
    for (const char* page : {"/evil.html", "/frame.html", "/top.html", "/plain.html"}) {
      server_.reply("GET", page, {.headers = {{"Content-Type", "text/html"}}, .body = kProbePage});
    }
  }

  ~BridgeOriginTest() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
    core_.runtime.shutdown();
    // Answers already posted to the main loop refer to the bridge and the host: let them run while both exist.
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    host_.reset();
  }

  // Shows the application's page in a window of its own, as the main window does, and waits until the page
  // has the core's settings.
  WebKitWebView* open_app_page(const ShellSettings& settings) {
    host_ = std::make_unique<WebViewHost>(
        settings, WebViewHooks{.open_url = [this](const std::string& url) { opened_.push_back(url); }}, bridge_);
    WebKitWebView* view = host_->create_web_view("main");
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    gtk_widget_show_all(window_);
    host_->load_route(view, "index.html");
    pump_until([&] {
      return run_in_page(view, "return document.getElementById('bridge-status').textContent;") ==
             "Connected to the core";
    });
    return view;
  }

  // A call through the page's own bridge, answered by the shell.
  std::string page_call_answer(WebKitWebView* view) {
    return run_in_page(view, "return await window.invoke('plugin:app|version');");
  }

  void expect_nothing_reached_the_core(const std::string& settings_before) {
    EXPECT_EQ(core_.call("get_settings", "{}"), settings_before);
    EXPECT_FALSE(std::filesystem::exists(core_.dir.path() / "stores" / "prefs"));
    EXPECT_TRUE(exits_.empty());
    for (const auto& request : server_.requests()) {
      EXPECT_FALSE(request.path.starts_with("/hit/")) << "a page of another origin found a bridge: " << request.path;
    }
  }

  bool requested(std::string_view path) const {
    const auto requests = server_.requests();
    return std::ranges::any_of(requests, [&](const auto& r) { return r.path == path; });
  }
  std::string origin() const { return server_.url(""); }

  orlix::testing::TestApp core_;
  net::testing::HttpTestServer server_;
  KeyValueStore stores_;
  std::vector<int> exits_;
  std::vector<std::string> opened_;
  CommandBridge bridge_;
  std::unique_ptr<WebViewHost> host_;
  GtkWidget* window_ = nullptr;
};

TEST_F(BridgeOriginTest, PagesOfAnotherOriginAreNotShownButOpenedOutside) {
  WebKitWebView* view = open_app_page(ShellSettings{});
  ASSERT_EQ(page_call_answer(view), "9.8.7") << "the application's page has the bridge";
  const std::string settings_before = core_.call("get_settings", "{}");

  const std::string by_location = origin() + "/evil.html";
  const std::string by_link = origin() + "/evil.html?link";
  run_in_page(view, "location.href = '" + by_location + "';");
  run_in_page(view, "var a = document.createElement('a'); a.href = '" + by_link +
                        "'; document.body.appendChild(a); a.click();");
  ASSERT_TRUE(pump_until([&] { return opened_.size() == 2; })) << opened_.size();
  EXPECT_EQ(opened_, (std::vector<std::string>{by_location, by_link}));

  EXPECT_STREQ(webkit_web_view_get_uri(view), "orlix://app/index.html");
  EXPECT_EQ(page_call_answer(view), "9.8.7") << "the application's page keeps its bridge";
  EXPECT_TRUE(server_.requests().empty()) << "the other origin is not even asked for the page";
  expect_nothing_reached_the_core(settings_before);
}

TEST_F(BridgeOriginTest, FramesOfAnotherOriginGetNoBridgeAndAreRefusedAsTheTopPage) {
  ShellSettings settings;
  settings.sign_in_frame_hosts = {origin()};  // framed like the sign-in service
  WebKitWebView* view = open_app_page(settings);
  const std::string settings_before = core_.call("get_settings", "{}");

  run_in_page(view, "var f = document.createElement('iframe'); f.src = '" + origin() +
                        "/frame.html'; document.body.appendChild(f);");
  ASSERT_TRUE(pump_until([&] { return requested("/loaded-with-handler/frame.html"); }))
      << "the frame ran and posted its calls to the handler";
  // The page's next call goes through after the frame's messages, which are handled by then.
  EXPECT_EQ(page_call_answer(view), "9.8.7");

  // As the top page, a frame source is refused once its response arrives, before any of it runs.
  const std::string top = origin() + "/top.html";
  run_in_page(view, "location.href = '" + top + "';");
  ASSERT_TRUE(pump_until([&] { return opened_.size() == 1; }));
  EXPECT_EQ(opened_.front(), top);
  EXPECT_STREQ(webkit_web_view_get_uri(view), "orlix://app/index.html");
  EXPECT_EQ(page_call_answer(view), "9.8.7");
  EXPECT_TRUE(requested("/top.html")) << "refused at the response, not before";
  EXPECT_FALSE(requested("/loaded/top.html"));
  EXPECT_FALSE(requested("/loaded-with-handler/top.html"));
  expect_nothing_reached_the_core(settings_before);
}

// A second window (the recording overlay, made hidden at start) shows its page in the main view's web process,
// and the bridge still tells the two pages apart: each one's calls are answered in that page.
TEST_F(BridgeOriginTest, ASecondWindowSharesTheWebProcessAndKeepsItsOwnBridge) {
  WebKitWebView* main_view = open_app_page(ShellSettings{});
  const std::set<pid_t> before = web_content_processes();
  ASSERT_FALSE(before.empty()) << "the main page runs in a web process of this test";

  WebKitWebView* overlay = host_->create_web_view("recording-overlay");
  GtkWidget* overlay_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(overlay_window), GTK_WIDGET(overlay));
  gtk_widget_show(GTK_WIDGET(overlay));
  host_->load_route(overlay, "index.html#/overlay");
  // Until the overlay's page has loaded, the call finds no bridge in the blank page before it.
  ASSERT_TRUE(pump_until([&] { return page_call_answer(overlay) == "9.8.7"; }));
  EXPECT_STREQ(webkit_web_view_get_uri(overlay), "orlix://app/index.html#/overlay");
  EXPECT_EQ(page_call_answer(main_view), "9.8.7");

  for (const pid_t pid : web_content_processes()) {
    EXPECT_TRUE(before.contains(pid)) << "the second window started web process " << pid;
  }
  gtk_widget_destroy(overlay_window);
}

// The bridge script itself sets up nothing in a page of another origin, whatever let it in.
TEST_F(BridgeOriginTest, TheBridgeScriptGivesAPageOfAnotherOriginNoBridge) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const std::string source = initialisation_script(kRuntimePlatform, "token");
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(manager, "orlix");
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window_), view);
  gtk_widget_show_all(window_);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (origin() + "/plain.html").c_str());
  ASSERT_TRUE(pump_until([&] { return requested("/loaded-with-handler/plain.html"); }));
  EXPECT_EQ(run_in_page(WEBKIT_WEB_VIEW(view), "return typeof window.__ORLIX_BRIDGE__ + ' ' + typeof window.invoke;"),
            "undefined undefined");
  EXPECT_FALSE(requested("/hit/plain.html"));
}

}  // namespace
}  // namespace orlix::shell
