/*
 * Drives the page's plugin commands through run_plugin_command, and the opener's address check on
 * its own. The fixture supplies a PluginEffects whose callbacks record what was asked of the
 * desktop instead of doing it, while the key-value store is real and writes below a temporary
 * folder. A test hands JSON text to call(), gets back one string that tells success from failure,
 * and can then look at the recorded effects or at the files on disk.
 */
#include "shell/plugin_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "shell/opener_url.h"
#include "test_support.h"

namespace orlix::shell {
namespace {

TEST(OpenerUrl, AllowsOnlyWebMailAndPhoneAddresses) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.org/a?b=c", true},  {"http://example.org", true},     {"HTTPS://EXAMPLE.ORG", true},
      {"mailto:me@example.org", true},      {"tel:+441234", true},            {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},       {"orlix://app/index.html", false}, {"https:", false},
      {"https:///path", false},             {"https:example.org", false},     {"mailto:", false},
      {"https://example.org/a b", false},   {"https://exa\nmple.org", false}, {"example.org", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto checked = checked_opener_url(c.url);
    EXPECT_EQ(static_cast<bool>(checked), c.allowed);
    if (!checked) {
      // The refusal repeats the address unchanged, even when it holds a line break.
      EXPECT_EQ(checked.error().message(), std::string("URL not allowed: ") + c.url);
    }
  }
}

// Runs plugin commands against a temporary store folder and records the desktop effects asked for.
class PluginCommandsTest : public ::testing::Test {
 protected:
  PluginCommandsTest() : stores_(dir_.path() / "stores") {
    effects_.version = "9.8.7";
    // effects_ points at the fixture's own store and its callbacks capture this, so it must not be
    // used after the fixture is gone.
    effects_.stores = &stores_;
    effects_.open_url = [this](const std::string& url) -> Status {
      opened_.push_back(url);
      return ok();
    };
    effects_.notify = [this](const std::string& title, const std::string& body) -> Status {
      if (!notifier_up_) return error::Error::external_service("No desktop notification server on the session bus");
      notified_.push_back(title + "|" + body);
      return ok();
    };
    effects_.exit = [this](int code) { exits_.push_back(code); };
    // Any action other than check gets the network error. The table below uses this: verify shows
    // that error, while install must answer "not found", which proves run_plugin_command turned it
    // away before calling the updater.
    effects_.updater = [](std::string_view action) -> Result<json::Value> {
      if (action == "check") return json::Value::parse(R"({"available":false,"version":"1.0.0"})");
      return error::Error::network("HTTP status 404 from https://dl.test/x");
    };
  }
  // "ok:<json>" or "err:<text>", as the page sees it.
  std::string call(std::string_view command, const char* args) {
    auto response = run_plugin_command(command, json::Value::parse(args), effects_);
    return (response.ok ? "ok:" : "err:") + response.body;
  }

  // dir_ has to stay ahead of stores_: members are built in the order they are declared, and the
  // constructor takes the store folder from dir_.path().
  testing::TempDir dir_;
  KeyValueStore stores_;
  PluginEffects effects_;
  bool notifier_up_ = true;
  std::vector<std::string> opened_, notified_;
  std::vector<int> exits_;
};

TEST_F(PluginCommandsTest, AnswersEachCommand) {
  const struct {
    const char* command;
    const char* args;
    std::string reply;
  } steps[] = {
      {"plugin:app|version", "{}", "ok:\"9.8.7\""},
      {"plugin:opener|open_url", R"({"url":"https://example.org"})", "ok:null"},
      {"plugin:opener|open_url", R"({"url":"file:///etc/passwd"})", "err:Validation error: URL not allowed: file:///etc/passwd"},
      {"plugin:opener|open_url", "{}", "err:Validation error: missing required key url"},
      {"plugin:notification|notify", R"({"title":"Done","body":"Transcribed"})", "ok:null"},
      {"plugin:notification|notify", R"({"body":"x"})", "err:Validation error: missing required key title"},
      {"plugin:store|get", R"({"store":"ui.json","key":"theme"})", "ok:null"},
      {"plugin:store|set", R"({"store":"ui.json","key":"theme","value":{"dark":true}})", "ok:null"},
      {"plugin:store|set", R"({"store":"ui.json","key":"zoom","value":1.5})", "ok:null"},
      {"plugin:store|get", R"({"store":"ui.json","key":"theme"})", "ok:{\"dark\":true}"},
      {"plugin:store|keys", R"({"store":"ui.json"})", "ok:[\"theme\",\"zoom\"]"},
      {"plugin:store|delete", R"({"store":"ui.json","key":"zoom"})", "ok:true"},
      {"plugin:store|delete", R"({"store":"ui.json","key":"zoom"})", "ok:false"},
      {"plugin:store|clear", R"({"store":"ui.json"})", "ok:null"},
      {"plugin:store|keys", R"({"store":"ui.json"})", "ok:[]"},
      {"plugin:store|get", R"({"store":"../escape.json","key":"k"})", "err:Validation error: Invalid store name: ../escape.json"},
      {"plugin:store|set", R"({"store":".hidden","key":"k","value":1})", "err:Validation error: Invalid store name: .hidden"},
      {"plugin:store|get", R"({"store":"a/b","key":"k"})", "err:Validation error: Invalid store name: a/b"},
      {"plugin:store|rename", R"({"store":"ui.json"})", "err:Command plugin:store|rename not found"},
      {"plugin:process|exit", R"({"code":3})", "ok:null"},
      {"plugin:process|exit", R"({"code":"3"})", "err:Validation error: key code must be a whole number"},
      {"plugin:updater|check", "{}", R"(ok:{"available":false,"version":"1.0.0"})"},
      {"plugin:updater|verify", "{}", "err:Network error: HTTP status 404 from https://dl.test/x"},
      {"plugin:updater|install", "{}", "err:Command plugin:updater|install not found"},
      {"plugin:nope|x", "{}", "err:Command plugin:nope|x not found"},
  };
  // The steps share one store, so their order matters. theme and zoom are set before keys lists
  // them, the first delete of zoom answers true and the second false, and after clear the list is
  // empty.
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.command) + " " + s.args);
    EXPECT_EQ(call(s.command, s.args), s.reply);
  }
  // One entry in each list shows that the refused calls had no effect: the file: address was not
  // passed on, the notification without a title was not shown, and the exit code given as the
  // string "3" did not quit.
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org"}));
  EXPECT_EQ(notified_, (std::vector<std::string>{"Done|Transcribed"}));
  EXPECT_EQ(exits_, (std::vector<int>{3}));
  // Taken from the stores folder, "../escape.json" would land here, one level up.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "escape.json"));
}

// The blocking test looks at the whole command name, so a store command is a plugin command and
// yet does not block. A plain name such as get_settings is neither.
TEST(PluginCommands, OnlyTheUpdaterBlocks) {
  EXPECT_TRUE(plugin_command_blocks("plugin:updater|check"));
  EXPECT_TRUE(plugin_command_blocks("plugin:updater|verify"));
  EXPECT_FALSE(plugin_command_blocks("plugin:store|get"));
  EXPECT_FALSE(plugin_command_blocks("get_settings"));
  EXPECT_TRUE(is_plugin_command("plugin:store|get"));
  EXPECT_FALSE(is_plugin_command("get_settings"));
}

TEST_F(PluginCommandsTest, StoreSurvivesANewInstanceAndRefusesACorruptFile) {
  ASSERT_EQ(call("plugin:store|set", R"({"store":"s.json","key":"k","value":[1,2]})"), "ok:null");
  // A second store object over the same folder knows nothing of the first, so the value it returns
  // must have been read from disk.
  KeyValueStore reopened(dir_.path() / "stores");
  auto value = reopened.get("s.json", "k");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, json::Value::parse("[1,2]"));

  // The file is valid JSON, but its top level is an array where a store needs an object of keys.
  // The name is new to this test, so stores_ has not read or written it before.
  std::ofstream(dir_.path() / "stores" / "broken.json") << "[1]";
  EXPECT_EQ(call("plugin:store|get", R"({"store":"broken.json","key":"k"})"),
            "err:Validation error: Store is not a JSON object: broken.json");
}

// A store may be named like another store's temporary file; saving one must leave the other whole.
TEST_F(PluginCommandsTest, StoresNamedLikeATemporaryFileKeepTheirOwnDocuments) {
  // The order sets the trap. prefs.tmp already exists when prefs is saved, so a save that went
  // through a file called "prefs.tmp" would destroy it. The last step repeats this one level up,
  // saving prefs.tmp while prefs.tmp.tmp exists, and key a must still be there beside d.
  ASSERT_EQ(call("plugin:store|set", R"({"store":"prefs.tmp","key":"a","value":1})"), "ok:null");
  ASSERT_EQ(call("plugin:store|set", R"({"store":"prefs","key":"b","value":2})"), "ok:null");
  ASSERT_EQ(call("plugin:store|set", R"({"store":"prefs.tmp.tmp","key":"c","value":3})"), "ok:null");
  ASSERT_EQ(call("plugin:store|set", R"({"store":"prefs.tmp","key":"d","value":4})"), "ok:null");
  EXPECT_EQ(call("plugin:store|keys", R"({"store":"prefs.tmp"})"), R"(ok:["a","d"])");
  EXPECT_EQ(call("plugin:store|keys", R"({"store":"prefs"})"), R"(ok:["b"])");
  EXPECT_EQ(call("plugin:store|keys", R"({"store":"prefs.tmp.tmp"})"), R"(ok:["c"])");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "stores")) {
    files.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"prefs", "prefs.tmp", "prefs.tmp.tmp"})) << "no temporary file is left";
}

TEST_F(PluginCommandsTest, NotificationFailureIsReported) {
  notifier_up_ = false;
  // The arguments also leave out body, which is allowed: the call gets as far as the notifier and
  // returns its error rather than a complaint about a missing key.
  EXPECT_EQ(call("plugin:notification|notify", R"({"title":"t"})"),
            "err:External service error: No desktop notification server on the session bus");
}

}  // namespace
}  // namespace orlix::shell
