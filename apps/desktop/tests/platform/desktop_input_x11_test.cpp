// The X11 desktop input against a real display: a private Xvfb and session bus (x_testing), the GTK
// text-window helper as the focused application, and a second clipboard client standing for the user's
// other applications.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#undef Status
#undef Bool
#undef None

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "support/test_app.h"
#include "keyboard/paste_test_clock.h"
#include "platform/linux/clipboard_x11.h"
#include "platform/linux/desktop_input_x11.h"
#include "platform/linux/focused_text_atspi.h"
#include "platform/linux/permissions_linux.h"
#include "platform/program_tripwires.h"
#include "platform/test_clipboard_manager.h"
#include "platform/text_window_helper_process.h"
#include "shell/x_testing/x_client.h"
#include "shell/x_testing/x_test_server.h"

namespace orlix::platform::linux_desktop {
namespace {

using orlix::testing::ProgramTripwires;
using orlix::testing::ScopedEnv;
using orlix::testing::TestClipboardManager;
using orlix::testing::TextWindowHelperProcess;
using orlix::testing::focus_helper_window;
using orlix::testing::kHelperTitle;

// The helper's answer to `command` once it is `expected`, or its last answer after 10 s: what the helper does
// after a key event or a clipboard change happens on its own main loop, after our call has returned.
std::optional<std::string> answer_once(TextWindowHelperProcess& helper, const std::string& command,
                                       const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto answer = helper.ask(command);
  while (answer != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    answer = helper.ask(command);
  }
  return answer;
}

// The focused field once the accessibility bus shows it as `expect`, or its last reading after 60 s: the helper
// registers with the accessibility registry on its own time after it shows its window, and on a loaded machine
// the registry may still list the helper of an earlier test for a while.
std::optional<FocusedText> field_once(X11DesktopInput& input, const FocusedText& expect) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto field = input.focused_text({});
  while (field != expect && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    field = input.focused_text({});
  }
  return field;
}

// Waits (at most 10 s) until `logs` holds `message`: the restore runs on a task of its own.
bool logged_eventually(const log::testing::LogCapture& logs, std::string_view message) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!logs.has(message)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Which permissions the application core asks.
enum class AppPermissions { Fake, Linux };

// The application core over the real desktop input (every other service a fake, the permissions too unless
// asked for the Linux ones over that input), on the paste clock.
struct X11App {
  orlix::testing::PasteTestClock clock;
  orlix::testing::TempDir dir;
  testing::FakeServices fakes;
  X11DesktopInput input;
  LinuxPermissions linux_permissions{input};
  time::testing::ManualClock wall{*time::parse_rfc3339("2025-03-31T10:00:00Z")};
  app::testing::FakeAudioServiceFactory audio;
  app::Core core;

  explicit X11App(AppPermissions permissions = AppPermissions::Fake) {
    fakes.permissions.set_input_events(true);
    auto fake = fakes.platform();
    Permissions& asked = permissions == AppPermissions::Linux ? static_cast<Permissions&>(linux_permissions)
                                                              : fake.permissions;
    const Platform platform{fake.events, fake.window_shell, asked, fake.settings_launcher,
                            fake.system_audio, fake.credentials, fake.notifier, fake.indicators, input,
                            fake.global_shortcuts, fake.message_dialogs};
    app::AppStateDeps deps{.db = orlix::testing::open_migrated_database(dir.path() / "orlix.db"),
                           .recordings_dir = dir.path() / "audio",
                           .audio_factory = &audio,
                           .clock = &wall,
                           .steady_clock = &clock,
                           .credentials = &fakes.credentials};
    core.start_with_state(platform, std::make_shared<const app::AppState>(std::move(deps)));
  }
  ~X11App() { core.shutdown(); }

  std::string call(std::string_view command, std::string_view args_json) {
    auto args = json::parse_value(args_json);
    std::promise<commands::Response> answered;
    auto reply = answered.get_future();
    core.dispatcher()->dispatch_or_answer(commands::Invocation{
        std::string(command), std::move(*args),
        commands::Responder([&answered](commands::Response r) { answered.set_value(std::move(r)); })});
    return orlix::testing::describe(reply.get());
  }
};

// The display and session bus of every test here, started by the first and kept until the process ends.
// libdbus reads the session bus address once per process and keeps its connection to that bus, and libatspi
// looks the accessibility bus up through that connection: a session bus started after the first read of a
// focused field (as by a second --gtest_repeat) would never be reached. The session bus starts the
// accessibility bus on demand and puts its socket in XDG_RUNTIME_DIR: a folder of this process's own keeps
// test processes that run side by side off each other's bus.
class DesktopSession {
 public:
  static DesktopSession& shared() {
    static DesktopSession session;
    return session;
  }
  const std::filesystem::path& runtime_dir() const { return runtime_dir_.path(); }
  const shell::testing::XTestServer& server() const { return *server_; }

 private:
  DesktopSession() {
    ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir_.path().string());
    server_.emplace(800, 600);
  }
  orlix::testing::TempDir runtime_dir_;
  std::optional<shell::testing::XTestServer> server_;
};

class DesktopInputX11 : public ::testing::Test {
 protected:
  DesktopInputX11() : server_(DesktopSession::shared().server()) {}

  void SetUp() override {
    if (!server_.ok()) GTEST_SKIP() << "no Xvfb or dbus-daemon on this machine";
    runtime_env_.emplace("XDG_RUNTIME_DIR", DesktopSession::shared().runtime_dir().string());
    display_.emplace("DISPLAY", server_.display());
    bus_.emplace("DBUS_SESSION_BUS_ADDRESS", server_.bus_address());
    x_ = std::make_unique<shell::testing::XClient>(server_.display());
  }

  // The helper started and focused; null (with a failure) when it did not come up.
  std::unique_ptr<TextWindowHelperProcess> start_helper(std::vector<std::string> args) {
    auto helper = std::make_unique<TextWindowHelperProcess>(std::move(args));
    window_ = focus_helper_window(*x_);
    if (window_ == 0) {
      ADD_FAILURE() << "the helper's window never appeared";
      return nullptr;
    }
    if (helper->read_line() != "focused") {
      ADD_FAILURE() << "the helper's field never got the focus";
      return nullptr;
    }
    return helper;
  }

  const shell::testing::XTestServer& server_;
  std::optional<ScopedEnv> runtime_env_;
  std::optional<ScopedEnv> display_;
  std::optional<ScopedEnv> bus_;
  std::unique_ptr<shell::testing::XClient> x_;
  shell::testing::XWindow window_ = 0;
};

// A session bus that offers no accessibility service, as on a desktop without the accessibility packages.
class BusWithoutAccessibility {
 public:
  explicit BusWithoutAccessibility(const std::filesystem::path& folder) {
    const auto config = folder / "session.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                             "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    const std::string command = "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=" + config.string();
    if (FILE* out = popen(command.c_str(), "r")) {
      char line[512];
      if (fgets(line, sizeof line, out) != nullptr) address_ = std::string(line, std::strcspn(line, "\n"));
      if (fgets(line, sizeof line, out) != nullptr) pid_ = std::atoi(line);
      pclose(out);
    }
  }
  ~BusWithoutAccessibility() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// libatspi ends the process when the session bus cannot name an accessibility bus; the field is absent instead.
TEST_F(DesktopInputX11, WithoutAnAccessibilityServiceTheFieldIsAbsent) {
  orlix::testing::TempDir folder;
  BusWithoutAccessibility bus(folder.path());
  ASSERT_FALSE(bus.address().empty());
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  X11DesktopInput input;
  EXPECT_EQ(input.focused_text({}), std::nullopt);
}

// An accessibility bus that takes connections and drops them at once, as one too slow to answer does: libatspi
// then has no connection, and a read that went on to ask it anything would end the process in libdbus. libatspi
// keeps its state for the life of the process, so each case runs in a process of its own.
class DroppingAccessibilityBus {
 public:
  explicit DroppingAccessibilityBus(const std::filesystem::path& socket) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, socket.c_str(), sizeof where.sun_path - 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener_, 16) != 0) {
      return;
    }
    address_ = "unix:path=" + socket.string();
    dropper_ = std::thread([fd = listener_] {
      for (int peer; (peer = ::accept(fd, nullptr, nullptr)) >= 0;) ::close(peer);
    });
  }
  ~DroppingAccessibilityBus() {
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (dropper_.joinable()) dropper_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  const std::string& address() const { return address_; }

 private:
  int listener_ = -1;
  std::string address_;
  std::thread dropper_;
};

TEST(DesktopInputX11DeathTest, AnAccessibilityBusThatDropsItsConnectionsLeavesTheFieldAbsent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // What the process of the case exits with: 0 when every read answered none.
  const auto reads_answer_none = [] {
    orlix::testing::TempDir folder;
    DroppingAccessibilityBus bus(folder.path() / "bus");
    if (bus.address().empty()) return 2;
    ScopedEnv address("AT_SPI_BUS_ADDRESS", bus.address());
    ScopedEnv no_display("DISPLAY", std::nullopt);
    AtspiFocusedText accessibility;
    // The first read finds libatspi unable to connect; the next ones must not ask it anything.
    for (int read = 0; read < 3; ++read) {
      if (accessibility.read(std::nullopt, {}) != std::nullopt) return 3;
    }
    return 0;
  };
  EXPECT_EXIT(std::_Exit(reads_answer_none()), ::testing::ExitedWithCode(0), "");
}

TEST_F(DesktopInputX11, FocusedWindowIsTheHelpers) {
  auto helper = start_helper({"Hello", "0"});
  ASSERT_TRUE(helper);
  X11DesktopInput input;
  const auto focused = input.focused_window();
  EXPECT_EQ(focused.app_name, "TextWindowHelper");
  EXPECT_EQ(focused.app_id, "text-window-helper");
  EXPECT_EQ(focused.title, kHelperTitle);
  EXPECT_EQ(focused.pid, helper->pid());
  EXPECT_EQ(focused.window, window_);
}

TEST_F(DesktopInputX11, ActivationGivesTheFocusBack) {
  auto helper = start_helper({"Hello", "0"});
  ASSERT_TRUE(helper);
  X11DesktopInput input;
  XSetInputFocus(x_->display(), PointerRoot, RevertToParent, CurrentTime);
  XSync(x_->display(), False);
  EXPECT_EQ(input.focused_window().window, 0u);
  ASSERT_TRUE(input.activate_window(window_));
  EXPECT_EQ(input.focused_window().window, window_);
  EXPECT_FALSE(input.activate_window(0x7fffff)) << "a window that does not exist";
}

TEST_F(DesktopInputX11, FocusedFieldThroughTheAccessibilityBus) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    FocusedText expect;
  } cases[] = {
      {"caret_without_selection", {"Hello world", "5"}, {.caret_offset = 5, .text_before_caret = "Hello"}},
      {"selection", {"Hello brave world", "0", "6", "11"},
       {.selection = "brave", .caret_offset = 11, .text_before_caret = "Hello brave"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto helper = start_helper(c.args);
    ASSERT_TRUE(helper);
    X11DesktopInput input;
    const auto field = field_once(input, c.expect);
    ASSERT_TRUE(field) << "the accessibility bus never showed the helper's field";
    EXPECT_EQ(*field, c.expect);
  }
}

// A read asked to stop (the application shutting down) answers none without asking the accessibility bus;
// the next read sees the field again. (A stop that comes while a read waits ends the wait as well.)
TEST_F(DesktopInputX11, AReadAskedToStopAnswersNoneAndTheNextReadSeesTheField) {
  const FocusedText expect{.caret_offset = 5, .text_before_caret = "Hello"};
  auto helper = start_helper({"Hello world", "5"});
  ASSERT_TRUE(helper);
  X11DesktopInput input;
  ASSERT_EQ(field_once(input, expect), expect) << "the accessibility bus never showed the helper's field";
  std::stop_source stopping;
  stopping.request_stop();
  EXPECT_EQ(input.focused_text(stopping.get_token()), std::nullopt);
  EXPECT_EQ(input.focused_text({}), expect);
}

TEST_F(DesktopInputX11, ClipboardTextAndKindsBetweenTwoClients) {
  auto other = X11Clipboard::open();
  ASSERT_TRUE(other) << other.error().to_string();
  X11DesktopInput input;
  const std::string large(300 * 1024, 'x');  // beyond one request: sent and read in INCR chunks
  const struct {
    const char* name;
    SavedClipboard held;
    std::string expect_text;  // "err:..." for an error
  } cases[] = {
      {"text_and_html", {{ClipboardFormat::Text, "caf\xC3\xA9"}, {ClipboardFormat::Html, "<b>caf\xC3\xA9</b>"}},
       "caf\xC3\xA9"},
      {"image_only",
       {{ClipboardFormat::Image, std::string("\x89PNG\r\n\x1a\n", 8)}},
       "err:The clipboard contents were not available in the requested format or the clipboard is empty."},
      {"large_text", {{ClipboardFormat::Text, large}}, large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE((*other)->write(c.held));
    auto text = input.clipboard_text();
    EXPECT_EQ(text ? *text : "err:" + text.error().message(), c.expect_text);
    EXPECT_EQ(input.save_clipboard(), c.held);
  }
}

TEST_F(DesktopInputX11, LargeClipboardReachesTheToolkit) {
  auto helper = start_helper({"", "0"});
  ASSERT_TRUE(helper);
  X11DesktopInput input;
  const std::string large(300 * 1024, 'y');
  ASSERT_TRUE(input.set_clipboard_text(large));
  EXPECT_EQ(helper->ask("clipboard"), large);
}

TEST_F(DesktopInputX11, ConditionalRestoreNeverOverwritesANewerCopy) {
  auto helper = start_helper({"", "0"});
  ASSERT_TRUE(helper);
  X11DesktopInput input;
  const SavedClipboard saved = {{ClipboardFormat::Text, "saved"}};

  auto ours = input.set_clipboard_text("ours");
  ASSERT_TRUE(ours);
  EXPECT_TRUE(input.clipboard_unchanged_since(*ours));
  ASSERT_EQ(helper->ask("copy theirs"), "copied");
  EXPECT_FALSE(input.clipboard_unchanged_since(*ours));
  auto refused = input.restore_clipboard_if_unchanged(*ours, saved);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  EXPECT_EQ(helper->ask("clipboard"), "theirs");

  auto again = input.set_clipboard_text("ours again");
  ASSERT_TRUE(again);
  auto restored = input.restore_clipboard_if_unchanged(*again, saved);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(*restored);
  EXPECT_EQ(helper->ask("clipboard"), "saved");
}

TEST_F(DesktopInputX11, PasteLandsAtTheCaretAndTheClipboardComesBack) {
  auto helper = start_helper({"Hello world", "5"});
  ASSERT_TRUE(helper);
  auto user = X11Clipboard::open();
  ASSERT_TRUE(user);
  const SavedClipboard users = {{ClipboardFormat::Text, "user text"}, {ClipboardFormat::Html, "<i>user text</i>"}};
  ASSERT_TRUE((*user)->write(users));
  X11App app;

  EXPECT_EQ(app.call("paste_transcription", R"({"text":" there"})"), "ok:null");
  EXPECT_EQ(answer_once(*helper, "text", "Hello there world"), "Hello there world");
  ASSERT_TRUE(app.clock.wait_for_held(1));
  EXPECT_EQ(helper->ask("clipboard"), " there") << "the pasted text stays during the delay";
  app.clock.release_held();
  EXPECT_EQ(answer_once(*helper, "clipboard", "user text"), "user text");
  EXPECT_EQ((*user)->save(), users) << "text and HTML are both back";
}

// Whether keys can be posted is asked of the display itself: nothing on PATH is run for it, and a program
// standing in for a display tool that claims XTEST is never believed.
TEST_F(DesktopInputX11, KeyEventsArePermittedExactlyWhenTheDisplayOffersXtest) {
  shell::testing::XTestServer without_xtest(320, 200, {"-tst"});
  ASSERT_TRUE(without_xtest.ok());
  const struct {
    const char* name;
    std::optional<std::string> display;
    bool expect;
  } cases[] = {
      {"display_with_xtest", server_.display(), true},
      {"display_without_xtest", without_xtest.display(), false},
      {"no_display", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramTripwires tripwires;
    ScopedEnv display("DISPLAY", c.display);
    X11DesktopInput input;
    LinuxPermissions permissions(input);
    EXPECT_EQ(permissions.can_post_input_events(), c.expect);
    EXPECT_EQ(permissions.can_post_input_events(), c.expect) << "asked again on the same connection";
    EXPECT_EQ(tripwires.ran(), "");
  }
}

TEST_F(DesktopInputX11, PasteWithTheLinuxPermissionsStartsNoProgram) {
  const struct {
    const char* name;
    bool tripwires_on_path;  // else PATH names an empty folder
  } cases[] = {
      {"nothing_on_path", false},
      {"display_tools_on_path", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto helper = start_helper({"Hello world", "5"});
    ASSERT_TRUE(helper);
    ProgramTripwires tripwires(c.tripwires_on_path);
    X11App app(AppPermissions::Linux);
    EXPECT_EQ(app.call("check_accessibility_permission", "{}"), "ok:true");
    EXPECT_EQ(app.call("paste_transcription", R"({"text":" there"})"), "ok:null");
    EXPECT_EQ(answer_once(*helper, "text", "Hello there world"), "Hello there world");
    ASSERT_TRUE(app.clock.wait_for_held(1));
    app.clock.release_held();
    EXPECT_EQ(tripwires.ran(), "");
  }
}

TEST_F(DesktopInputX11, WithoutXtestThePasteIsRefusedAndTheClipboardUntouched) {
  shell::testing::XTestServer without_xtest(320, 200, {"-tst"});
  ASSERT_TRUE(without_xtest.ok());
  ScopedEnv display("DISPLAY", without_xtest.display());
  auto user = X11Clipboard::open();
  ASSERT_TRUE(user);
  ASSERT_TRUE((*user)->write({{ClipboardFormat::Text, "user text"}}));
  X11App app(AppPermissions::Linux);
  EXPECT_EQ(app.call("paste_transcription", R"({"text":"dictated"})"),
            "err:Accessibility permission is missing. Allow Orlix in System Settings > Privacy & Security > "
            "Accessibility, then retry.");
  EXPECT_EQ(app.call("check_accessibility_permission", "{}"), "ok:false");
  EXPECT_EQ((*user)->text().value_or(""), "user text");
}

// The user's clipboard that a paste put back belongs to us afterwards; when we go it stays with the session's
// clipboard manager, and without one it empties as with any X client.
TEST_F(DesktopInputX11, TheRestoredClipboardOutlivesUsWithAClipboardManager) {
  auto helper = start_helper({"", "0"});
  ASSERT_TRUE(helper);
  const SavedClipboard users = {{ClipboardFormat::Text, "user text"}, {ClipboardFormat::Html, "<i>user text</i>"}};
  const struct {
    const char* name;
    bool manager_runs;
    std::string expect_text;
  } cases[] = {
      {"with_a_clipboard_manager", true, "user text"},
      {"without_one", false, "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestClipboardManager> manager;
    if (c.manager_runs) {
      manager = std::make_unique<TestClipboardManager>(server_.display());
      ASSERT_TRUE(manager->ok());
    }
    {
      auto user = X11Clipboard::open();
      ASSERT_TRUE(user);
      ASSERT_TRUE((*user)->write(users));
      auto app = std::make_unique<X11App>();
      EXPECT_EQ(app->call("paste_transcription", R"({"text":"dictated"})"), "ok:null");
      ASSERT_TRUE(app->clock.wait_for_held(1));
      app->clock.release_held();
      ASSERT_EQ(answer_once(*helper, "clipboard", "user text"), "user text") << "the paste puts it back";
      app.reset();
    }
    EXPECT_EQ(helper->ask("clipboard"), c.expect_text);
    if (!manager) continue;
    EXPECT_EQ(manager->saves(), 1);
    const auto listed = manager->listed_targets();
    for (const char* target : {"UTF8_STRING", "STRING", "text/html"}) {
      const auto atom = XInternAtom(x_->display(), target, False);
      EXPECT_NE(std::find(listed.begin(), listed.end(), atom), listed.end()) << target << " is handed over";
    }
    auto reader = X11Clipboard::open();
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader)->save(), users) << "text and HTML are both kept";
  }
}

TEST_F(DesktopInputX11, ACopyByTheApplicationDuringTheDelayIsKept) {
  log::testing::LogCapture logs("orlix_desktop::commands::keyboard");
  auto helper = start_helper({"", "0"});
  ASSERT_TRUE(helper);
  X11App app;
  ASSERT_EQ(helper->ask("copy before"), "copied");
  EXPECT_EQ(app.call("paste_transcription", R"({"text":"dictated"})"), "ok:null");
  ASSERT_TRUE(app.clock.wait_for_held(1));
  ASSERT_EQ(helper->ask("copy during"), "copied");
  app.clock.release_held();
  ASSERT_TRUE(logged_eventually(logs, "Clipboard changed during paste delay — skipping restore to preserve user copy"));
  EXPECT_EQ(helper->ask("clipboard"), "during");
}

TEST_F(DesktopInputX11, TwoQuickPastesEndWithTheOriginalClipboard) {
  auto helper = start_helper({"", "0"});
  ASSERT_TRUE(helper);
  X11App app;
  ASSERT_EQ(helper->ask("copy original"), "copied");
  EXPECT_EQ(app.call("paste_transcription", R"({"text":"one "})"), "ok:null");
  ASSERT_TRUE(app.clock.wait_for_held(1));
  // The second paste comes once the first has landed, as a user's next dictation would.
  ASSERT_EQ(answer_once(*helper, "text", "one "), "one ");
  EXPECT_EQ(app.call("paste_transcription", R"({"text":"two"})"), "ok:null");
  EXPECT_EQ(answer_once(*helper, "text", "one two"), "one two");
  ASSERT_TRUE(app.clock.wait_for_held(1));
  app.clock.release_held();
  EXPECT_EQ(answer_once(*helper, "clipboard", "original"), "original");
}

TEST_F(DesktopInputX11, SnapshotReadsTheSelectionWithoutACopy) {
  auto helper = start_helper({"Hello brave world", "0", "6", "11"});
  ASSERT_TRUE(helper);
  ASSERT_EQ(helper->ask("copy kept"), "copied");
  X11DesktopInput probe;
  const FocusedText field{.selection = "brave", .caret_offset = 11, .text_before_caret = "Hello brave"};
  ASSERT_EQ(field_once(probe, field), field) << "the accessibility bus never showed the helper's field";
  auto observer = X11Clipboard::open();
  ASSERT_TRUE(observer);
  const auto changes_before = (*observer)->change_count();

  X11App app;
  EXPECT_EQ(app.call("get_context_snapshot", R"({"includeClipboard":true,"includeSelection":true})"),
            R"(ok:{"frontmostApp":{"name":"TextWindowHelper","bundleId":"text-window-helper"},)"
            R"("clipboardText":"kept","selectionText":"brave"})");
  EXPECT_EQ((*observer)->change_count(), changes_before) << "nobody wrote the clipboard: no copy was made";
  EXPECT_EQ(helper->ask("clipboard"), "kept");
}

TEST_F(DesktopInputX11, ImageOnlyClipboardHasNoText) {
  auto user = X11Clipboard::open();
  ASSERT_TRUE(user);
  ASSERT_TRUE((*user)->write({{ClipboardFormat::Image, std::string("\x89PNG\r\n\x1a\n", 8)}}));
  X11App app;
  EXPECT_EQ(app.call("get_clipboard_text", "{}"),
            "err:Failed to get clipboard: The clipboard contents were not available in the requested format or "
            "the clipboard is empty.");
}

}  // namespace
}  // namespace orlix::platform::linux_desktop
