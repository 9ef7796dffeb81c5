/*
 * Checks the text that crosses between the page and the shell: requests parsed from JSON, the id
 * still readable in a refused request, and the scripts that carry replies and events back. Results
 * are compared whole, so the wording of errors and the spelling of scripts are part of the
 * contract. The command bridge tests build their expected scripts with bridge_reply_script, so its
 * literal output is pinned here.
 */
#include "shell/bridge_protocol.h"

#include <gtest/gtest.h>

namespace orlix::shell {
namespace {

TEST(BridgeProtocol, ParsesRequests) {
  const std::string bad = "invalid bridge message: ";
  const struct {
    const char* name;
    const char* text;
    // For a repeated key the column is that of the key's closing quote: in
    // {"id":1,"cmd":"x","cmd":"y"} the second "cmd" fills columns 19 to 23, and the message says
    // 23.
    std::string error;  // empty: accepted
    std::uint64_t id = 0;
    const char* cmd = "";
    const char* args = "{}";
  } cases[] = {
      {"full", R"({"id":7,"cmd":"get_settings","args":{"a":1}})", "", 7, "get_settings", R"({"a":1})"},
      {"missing_args_is_empty", R"({"id":1,"cmd":"x"})", "", 1, "x", "{}"},
      {"null_args_is_empty", R"({"id":1,"cmd":"x","args":null})", "", 1, "x", "{}"},
      {"not_json", "{id:1}", bad + "key must be a string at line 1 column 2"},
      {"not_an_object", "[1]", bad + "not an object"},
      {"missing_id", R"({"cmd":"x"})", bad + "\"id\" must be a whole non-negative number"},
      {"negative_id", R"({"id":-1,"cmd":"x"})", bad + "\"id\" must be a whole non-negative number"},
      {"fractional_id", R"({"id":1.5,"cmd":"x"})", bad + "\"id\" must be a whole non-negative number"},
      {"text_id", R"({"id":"1","cmd":"x"})", bad + "\"id\" must be a whole non-negative number"},
      {"missing_cmd", R"({"id":1})", bad + "\"cmd\" must be a non-empty text"},
      {"empty_cmd", R"({"id":1,"cmd":""})", bad + "\"cmd\" must be a non-empty text"},
      {"array_args", R"({"id":1,"cmd":"x","args":[1]})", bad + "\"args\" must be an object"},
      // A repeated key is refused wherever it stands, as the record readers of the arguments would refuse it.
      {"repeated_key_in_args", R"({"id":1,"cmd":"update_settings","args":{"settings":{},"settings":{"a":"b"}}})",
       bad + "duplicate field `settings` at line 1 column 64"},
      {"repeated_key_deep_in_args", R"({"id":1,"cmd":"x","args":{"list":[{"k":1,"k":1}]}})",
       bad + "duplicate field `k` at line 1 column 44"},
      {"repeated_top_level_key", R"({"id":1,"cmd":"x","cmd":"y"})", bad + "duplicate field `cmd` at line 1 column 23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = parse_bridge_request(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(request);
      EXPECT_EQ(request.error().message(), c.error);
      // A refused request holds an error and no value, so the field checks below must not run for
      // it.
      continue;
    }
    ASSERT_TRUE(request) << request.error().to_string();
    EXPECT_EQ(request->id, c.id);
    EXPECT_EQ(request->cmd, c.cmd);
    // Compared as parsed JSON, so spacing in the arguments would not matter.
    EXPECT_EQ(request->args, json::Value::parse(c.args));
  }
}

// The id lets a refusal be sent back to the call that caused it. Without a usable id there is no
// call to settle, and the result is nullopt.
TEST(BridgeProtocol, IdOfARefusedRequest) {
  EXPECT_EQ(bridge_request_id(R"({"id":4,"cmd":""})"), 4u);
  EXPECT_EQ(bridge_request_id(R"({"id":4,"args":7})"), 4u);
  EXPECT_EQ(bridge_request_id(R"({"id":-4})"), std::nullopt);
  EXPECT_EQ(bridge_request_id("nonsense"), std::nullopt);
  EXPECT_EQ(bridge_request_id("[4]"), std::nullopt);
  // Refused for a repeated key in its arguments, a call is still answered.
  EXPECT_EQ(bridge_request_id(R"({"id":4,"cmd":"x","args":{"a":1,"a":2}})"), 4u);
  // With two ids, 4 and 5, neither can be taken as the caller's.
  EXPECT_EQ(bridge_request_id(R"({"id":4,"id":5})"), std::nullopt);
}

TEST(BridgeProtocol, EncodesReplies) {
  const struct {
    const char* name;
    std::uint64_t id;
    // A success value is already JSON and goes into the script as it is, while error text is plain
    // and gets quoted and escaped. A raw line break would end the JavaScript string early, so it
    // becomes a backslash and an n.
    commands::Response response;
    const char* script;
  } cases[] = {
      {"success_value", 3, {true, R"({"language":"en"})"}, R"(window.__ORLIX_BRIDGE__.settle(3,true,{"language":"en"});)"},
      {"empty_success_is_null", 4, {true, ""}, "window.__ORLIX_BRIDGE__.settle(4,true,null);"},
      {"error_text_is_a_string", 5, {false, "Command nope not found"},
       R"(window.__ORLIX_BRIDGE__.settle(5,false,"Command nope not found");)"},
      {"error_text_is_escaped", 6, {false, "a\"b\\c\n</script>"},
       R"(window.__ORLIX_BRIDGE__.settle(6,false,"a\"b\\c\n</script>");)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bridge_reply_script(c.id, c.response), c.script);
  }
}

TEST(BridgeProtocol, EncodesEvents) {
  // Unlike a reply, an event is guarded with &&, so it does nothing in a page that has no bridge
  // object.
  EXPECT_EQ(bridge_event_script("menu-stop", "null"),
            "window.__ORLIX_BRIDGE__&&window.__ORLIX_BRIDGE__.emit(\"menu-stop\",null);");
  // The payload is JSON text already, so its quotes must not be escaped a second time.
  EXPECT_EQ(bridge_event_script("transcription-snapshot", R"("he said \"hi\"")"),
            R"(window.__ORLIX_BRIDGE__&&window.__ORLIX_BRIDGE__.emit("transcription-snapshot","he said \"hi\"");)");
}

}  // namespace
}  // namespace orlix::shell
