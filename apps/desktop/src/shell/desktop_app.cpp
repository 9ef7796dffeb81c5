/*
 * Runs the application from the first activation to the exit status. run() connects the GTK
 * signals and turns the main loop; the first "activate" or "open" leads to start(), which builds
 * the bridge, the web view host, the event sink, the main window and the hook surfaces in that
 * order, since each needs earlier ones, and then starts the core. Quitting only records a code and
 * stops the loop. The teardown happens back in run(), where the core's tasks end before the window
 * and the application are released, and a requested restart comes last.
 */
#include "shell/desktop_app.h"

#include <glib-unix.h>

#include <atomic>
#include <optional>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/logging.h"
#include "app/model_host.h"
#include "app/paths.h"
#include "audio_service/service_factory.h"
#include "orlix/core/log.h"
#include "orlix/net/curl_http_client.h"
#include "platform/headless_window_shell.h"
#include "platform/unavailable_global_shortcuts.h"
#include "platform/linux/linux_services.h"
#include "orlix/ai/onnx/onnx_model_runner.h"
#include "orlix/stt/whisper/whisper_worker_runtime.h"
#include "root/core.h"
#include "shell/command_bridge.h"
#include "shell/gtk_message_dialogs.h"
#include "shell/key_value_store.h"
#include "shell/main_window.h"
#include "shell/setup_hook.h"
#include "shell/shell_settings.h"
#include "shell/updater.h"
#include "shell/web_view_event_sink.h"

#ifndef ORLIX_VERSION
#define ORLIX_VERSION "0.0.0"
#endif

namespace orlix::shell {
namespace {

constexpr const char* kApplicationId = "com.orlix.desktop";
constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// Whether a tray host (a StatusNotifierWatcher) owns its name on the session bus.
bool tray_host_present() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  // Blocks the caller for at most 2000 ms. A failed or timed-out call gives a null reply, which
  // leaves `owned` FALSE and so counts as no tray host.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  // g_bus_get_sync() hands out a reference to a connection shared by the process; this drops only
  // that reference.
  g_object_unref(bus);
  return owned;
}

// The start-up steps of the desktop around the core, carried out by the hooks when this build has them.
class DesktopSurfaces : public StartupSurfaces {
 public:
  DesktopSurfaces(const DesktopHooks& hooks, ShellContext& context) : hooks_(hooks), context_(context) {}

  void register_global_shortcuts(app::AppHandle& app) override {
    if (hooks_.register_global_shortcuts) hooks_.register_global_shortcuts(context_, app);
  }
  Status build_tray(app::AppHandle& app) override {
    if (!hooks_.build_tray) return error::Error::external_service("no tray in this build");
    // Without a host the indicator library falls back to an old-style status icon, whose change handler
    // crashes the process in the library version Debian 12 ships; no host, no tray.
    if (!tray_host_present()) {
      return error::Error::external_service("no tray host (StatusNotifierWatcher) on the session bus");
    }
    return hooks_.build_tray(context_, app);
  }

 private:
  const DesktopHooks& hooks_;
  ShellContext& context_;
};

// The page's notification APIs give an empty body for none.
std::optional<std::string> optional_body(const std::string& body) {
  return body.empty() ? std::nullopt : std::optional<std::string>(body);
}

Status open_with_desktop(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return ok();
  // The message is copied before g_error_free() releases the GError that owns it.
  std::string text = error ? error->message : "could not open " + url;
  if (error) g_error_free(error);
  return error::Error::external_service(text);
}

class DesktopApp {
 public:
  explicit DesktopApp(DesktopHooks hooks)
      : hooks_(std::move(hooks)),
        settings_(ShellSettings::from_environment([](const char* name) { return std::getenv(name); })),
        updater_(UpdaterOptions{.endpoint = settings_.updater_endpoint,
                                .public_key = settings_.updater_public_key,
                                .current_version = ORLIX_VERSION},
                 http_) {
    // Without an application data directory stores_ stays null, and the bridge's plugin effects
    // receive that null pointer.
    if (auto app_data = paths::resolve_app_data()) {
      stores_ = std::make_unique<KeyValueStore>(app_data->root / "stores");
    }
  }

  int run(int argc, char** argv) {
    // With HANDLES_OPEN, addresses on the command line arrive through "open" instead of
    // "activate". Either signal can therefore be the first one, and both handlers call start()
    // when needed.
    app_ = gtk_application_new(kApplicationId, G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GtkApplication*, gpointer self) {
                       static_cast<DesktopApp*>(self)->activate();
                     }),
                     this);
    g_signal_connect(app_, "open", G_CALLBACK(+[](GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
                       static_cast<DesktopApp*>(self)->open(files, count);
                     }),
                     this);
    // GLib delivers these signals as main loop callbacks, so quit() runs as ordinary code and not
    // inside a signal handler, where most library calls are forbidden.
    const guint term = g_unix_signal_add(SIGTERM, &DesktopApp::on_quit_signal, this);
    const guint interrupt = g_unix_signal_add(SIGINT, &DesktopApp::on_quit_signal, this);

    // In a second process of the same session this passes the launch to the running instance and
    // returns. start() then never ran here, so the window and everything else it builds are still
    // null below.
    const int status = g_application_run(G_APPLICATION(app_), argc, argv);
    log::info(app::kAppTarget, "Orlix desktop application exiting");
    g_source_remove(term);
    g_source_remove(interrupt);
    // Tasks still running refer to the application and the platform objects: end them before those go. A task
    // may be waiting for the GTK thread (a window request), so the loop keeps turning until they have ended.
    std::atomic<bool> tasks_ended{false};
    // Shutdown gets its own thread because it waits for the tasks, while this thread must keep
    // serving the main context they may be waiting for. Calling it directly here could leave each
    // side waiting for the other.
    std::thread shutdown([this, &tasks_ended] {
      core_.shutdown();
      tasks_ended = true;
      // The loop below sleeps inside g_main_context_iteration() until something happens. Setting
      // the flag alone would not wake it, and waking it before the flag is set could send it back
      // to sleep.
      g_main_context_wakeup(nullptr);
    });
    while (!tasks_ended) g_main_context_iteration(nullptr, TRUE);
    shutdown.join();
    if (main_window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(main_window_));
    g_object_unref(app_);
    if (restart_requested_) start_again();
    // A failure of the loop itself wins over the recorded code. After a failed start-up the loop
    // ends with 0 and quit(1) has recorded 1, so the process returns 1.
    return status != 0 ? status : exit_code_;
  }

 private:
  static gboolean on_quit_signal(gpointer self) {
    static_cast<DesktopApp*>(self)->quit(0);
    // Keeps the source installed after a signal; run() later removes it by id, which needs the
    // source to still exist.
    return G_SOURCE_CONTINUE;
  }

  // Returns to its caller with everything still alive: the loop stops afterwards and run() does
  // the cleanup. If called more than once, the last code counts.
  void quit(int exit_code) {
    exit_code_ = exit_code;
    g_application_quit(G_APPLICATION(app_));
  }

  void activate() {
    // Launched again while running, the application does not react: a hidden main window comes back only
    // through the tray (or the tray menu's open item).
    if (!started_) start();
  }

  void open(GFile** files, gint count) {
    // Must come before the emit below, as start() creates events_.
    if (!started_) start();
    json::Value urls = json::Value::array();
    for (gint i = 0; i < count; ++i) {
      gchar* uri = g_file_get_uri(files[i]);
      if (g_str_has_prefix(uri, "orlix:")) urls.push_back(uri);
      g_free(uri);
    }
    if (!urls.empty() && events_) (void)events_->emit(kDeepLinkEvent, urls);
  }

  void start() {
    // Set before the work, so that a start-up that fails is not tried again by a later activation
    // or open.
    started_ = true;
    // Keeps the application alive while the main window is hidden and no other window is open.
    g_application_hold(G_APPLICATION(app_));

    if (auto started = linux_services_.notifier.start(); !started) {
      log::warn(app::kAppTarget, "Desktop notifications unavailable: {}",
                log::untrusted(started.error().message()));
    }
    // The bridge and the host need each other. The host takes the bridge by reference, so the
    // bridge is built first, and its script callback reads host_ only when it runs, by which time
    // the host exists.
    bridge_ = std::make_unique<CommandBridge>(
        core_.runtime(), PluginEffects{
                      .version = ORLIX_VERSION,
                      .stores = stores_.get(),
                      .open_url = open_with_desktop,
                      .notify = [this](const std::string& title, const std::string& body) {
                        return linux_services_.notifier.show(title, optional_body(body));
                      },
                      .exit = [this](int code) { quit(code); },
                      .restart = [this] { restart(); },
                      .updater = [this](std::string_view action) -> Result<json::Value> {
                        // Quitting stops the runtime, which ends a download in progress.
                        const auto stop = core_.runtime().stop_token();
                        // "check" is the only action told apart; any other text goes to the fetch
                        // and verify step.
                        if (action != "check") return updater_.fetch_and_verify(stop);
                        auto offer = updater_.check(stop);
                        if (!offer) return offer.error();
                        return update_offer_json(*offer);
                      },
                  },
        BridgePages{.run_script = [this](std::uint64_t view, const std::string& script) {
          host_->run_bridge_script(view, script);
        }});
    host_ = std::make_unique<WebViewHost>(
        settings_, WebViewHooks{
                       .notify = [this](const std::string& title, const std::string& body) {
                         auto shown = linux_services_.notifier.show(title, optional_body(body));
                         if (!shown) {
                           log::warn(app::kAppTarget, "Notification not shown: {}",
                                     log::untrusted(shown.error().message()));
                         }
                         return static_cast<bool>(shown);
                       },
                       .notifications_allowed = [this] { return linux_services_.notifier.available(); },
                       .open_url = [](const std::string& url) {
                         if (auto opened = open_with_desktop(url); !opened) {
                           log::warn(app::kAppTarget, "Could not open {}: {}", log::untrusted(url),
                                     log::untrusted(opened.error().message()));
                         }
                       },
                   },
        *bridge_);
    events_ = std::make_unique<WebViewEventSink>(*host_);
    main_window_ = create_main_window(app_, *host_);
    // Holds references to the host and the event sink, so neither may be replaced while hooks can
    // still use the context. The callbacks go through `this` and read main_window_ when called.
    context_ = std::make_unique<ShellContext>(ShellContext{
        .application = app_,
        .main_window = main_window_,
        .web_views = *host_,
        .events = *events_,
        .show_main_window = [this] { show_main_window(main_window_); },
        .quit = [this](int code) { quit(code); },
    });
    if (hooks_.build_app_menu) hooks_.build_app_menu(*context_);
    window_shell_ = hooks_.make_window_shell ? hooks_.make_window_shell(*context_)
                                             : std::make_unique<platform::HeadlessWindowShell>();

    platform::GlobalShortcutService* shortcuts = hooks_.open_global_shortcuts ? hooks_.open_global_shortcuts() : nullptr;
    if (shortcuts == nullptr) shortcuts = &no_shortcuts_;

    // A local that ends with start(); what outlives it are hooks_ and *context_, the objects it
    // passes on.
    DesktopSurfaces surfaces(hooks_, *context_);
    auto started = setup_app(core_,
                             linux_services_.platform(*events_, *window_shell_, message_dialogs_, *shortcuts,
                                                      hooks_.recording_indicators),
                             surfaces, audio_service::make_pulse_service_factory());
    if (!started) {
      std::fprintf(stderr, "Orlix could not start: %s\n", setup_failure_text(started.error()).c_str());
      // The dispatcher is still unset on this path, so core commands that pages send before the
      // loop stops are answered with the start-up text.
      quit(1);
      return;
    }
    // Comes last, so that no page call reaches the core before its start-up sequence has
    // succeeded.
    bridge_->set_dispatcher(core_.dispatcher());
  }

  // Quits; the new process is started once this one has given up the application id (see run()), or it
  // would find this one still running and hand itself over to it.
  void restart() {
    restart_requested_ = true;
    quit(0);
  }

  static void start_again() {
    // On Linux this link names the running executable. If it cannot be read, the application exits
    // without a successor.
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    if (self == nullptr) return;
    // Only the program path is passed on: arguments of this run, such as a deep link, are not
    // repeated in the new process.
    gchar* argv[] = {self, nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
      log::warn(app::kAppTarget, "Could not restart: {}", error->message);
      g_error_free(error);
    }
    g_free(self);
  }

  DesktopHooks hooks_;
  // Members are initialised in declaration order: the updater's options are read from settings_
  // and it is handed http_, so both must stay above updater_.
  ShellSettings settings_;
  net::CurlHttpClient http_{{.user_agent = "Orlix/" ORLIX_VERSION}};
  Updater updater_;
  std::unique_ptr<KeyValueStore> stores_;
  platform::linux_desktop::LinuxServices linux_services_;
  platform::UnavailableGlobalShortcuts no_shortcuts_{error::Error::external_service("no global shortcuts in this build")};

  GtkApplication* app_ = nullptr;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<WebViewHost> host_;
  std::unique_ptr<WebViewEventSink> events_;
  GtkWindow* main_window_ = nullptr;
  std::unique_ptr<ShellContext> context_;
  std::unique_ptr<platform::WindowShell> window_shell_;
  // Reads the window at each call, because main_window_ is still null when this member is built.
  GtkMessageDialogs message_dialogs_{[this] { return main_window_; }};
  // Declared last: it ends its tasks and releases the application before what the platform refers to goes.
  app::Core core_{app::CoreOptions{.whisper_runtime = stt::whisper_worker_runtime(),
                                   .model_runner = ai::onnx::make_onnx_model_runner(
                                       app::model_base_url_from_environment())}};
  bool started_ = false;
  bool restart_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace

int run_desktop_app(int argc, char** argv, DesktopHooks hooks) {
  DesktopApp app(std::move(hooks));
  return app.run(argc, argv);
}

}  // namespace orlix::shell
