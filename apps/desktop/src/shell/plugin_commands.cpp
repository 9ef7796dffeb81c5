/*
 * Commands are matched by full name, their arguments are read from a JSON object, and the work is
 * passed to the callbacks and the store in PluginEffects. Each step yields a result or an error,
 * and the first error ends the command with its text. Store commands go on to run_store(), which
 * receives just the part of the name after the bar. No state is kept between calls.
 */
#include "shell/plugin_commands.h"

#include "orlix/json/writer.h"
#include "shell/opener_url.h"

namespace orlix::shell {
namespace {

commands::Response ok_json(const json::Value& value) { return {true, json::json_value_to_string(value)}; }
commands::Response failed(const error::Error& e) { return {false, e.to_string()}; }

// An explicit null counts as a missing key. With `required` false both give an empty text, so the
// caller cannot tell an absent value from an empty one; a value of another type is an error either
// way.
Result<std::string> text_arg(const json::Value& args, const char* key, bool required = true) {
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) {
    if (!required) return std::string();
    return error::Error::validation(std::string("missing required key ") + key);
  }
  if (!found->is_string()) return error::Error::validation(std::string("key ") + key + " must be a text");
  return found->get<std::string>();
}

commands::Response run_store(std::string_view action, const json::Value& args, KeyValueStore* stores) {
  // The name is checked before the store and the arguments, so an unknown action is answered as
  // "not found" even in a process without a store.
  if (action != "get" && action != "set" && action != "delete" && action != "keys" && action != "clear") {
    return {false, commands::command_not_found_text(std::string("plugin:store|") + std::string(action))};
  }
  if (stores == nullptr) return failed(error::Error::configuration("No key-value store in this process"));
  auto store = text_arg(args, "store");
  if (!store) return failed(store.error());
  if (action == "keys") {
    auto keys = stores->keys(*store);
    return keys ? ok_json(json::Value(*keys)) : failed(keys.error());
  }
  if (action == "clear") {
    auto cleared = stores->clear(*store);
    return cleared ? ok_json(nullptr) : failed(cleared.error());
  }
  // "keys" and "clear" have returned by now; the remaining actions work on one entry and need its
  // key.
  auto key = text_arg(args, "key");
  if (!key) return failed(key.error());
  if (action == "get") {
    auto value = stores->get(*store, *key);
    return value ? ok_json(*value) : failed(value.error());
  }
  if (action == "set") {
    auto value = args.find("value");
    // A missing "value" is stored as JSON null instead of being refused.
    auto stored = stores->set(*store, *key, value == args.end() ? json::Value() : *value);
    return stored ? ok_json(nullptr) : failed(stored.error());
  }
  // Only "delete" can reach this point. An action added to the list at the top needs its own
  // branch before this line, or it would remove the key.
  auto removed = stores->remove(*store, *key);
  return removed ? ok_json(*removed) : failed(removed.error());
}

}  // namespace

constexpr std::string_view kUpdaterPrefix = "plugin:updater|";

// substr() shortens its count to the text's length, so a name shorter than the prefix compares
// unequal and does not throw.
bool is_plugin_command(std::string_view command) { return command.substr(0, kPluginPrefix.size()) == kPluginPrefix; }

bool plugin_command_blocks(std::string_view command) {
  return command.substr(0, kUpdaterPrefix.size()) == kUpdaterPrefix;
}

commands::Response run_plugin_command(std::string_view command, const json::Value& args, const PluginEffects& fx) {
  if (command == "plugin:app|version") return ok_json(json::Value(fx.version));
  if (command == "plugin:opener|open_url") {
    auto url = text_arg(args, "url");
    if (!url) return failed(url.error());
    auto checked = checked_opener_url(*url);
    if (!checked) return failed(checked.error());
    // An effect that is not set becomes a configuration error, so the page learns that nothing was
    // opened.
    auto opened = fx.open_url ? fx.open_url(*checked) : Status(error::Error::configuration("No opener"));
    return opened ? ok_json(nullptr) : failed(opened.error());
  }
  if (command == "plugin:notification|notify") {
    auto title = text_arg(args, "title");
    if (!title) return failed(title.error());
    auto body = text_arg(args, "body", /*required=*/false);
    if (!body) return failed(body.error());
    auto shown = fx.notify ? fx.notify(*title, *body) : Status(error::Error::configuration("No notifier"));
    return shown ? ok_json(nullptr) : failed(shown.error());
  }
  if (command == "plugin:process|exit") {
    int code = 0;
    // A missing or null code leaves 0; 1.5 or "1" is refused before the exit effect is called.
    if (auto found = args.find("code"); found != args.end() && !found->is_null()) {
      if (!found->is_number_integer()) return failed(error::Error::validation("key code must be a whole number"));
      code = static_cast<int>(found->get<std::int64_t>());
    }
    // Unlike the opener and the notifier, a missing exit or restart effect still answers with
    // null.
    if (fx.exit) fx.exit(code);
    return ok_json(nullptr);
  }
  if (command == "plugin:process|restart") {
    if (fx.restart) fx.restart();
    return ok_json(nullptr);
  }
  if (command == "plugin:updater|check" || command == "plugin:updater|verify") {
    if (!fx.updater) return failed(error::Error::configuration("No updater in this process"));
    // The updater receives the bare action: "plugin:updater|check" becomes "check".
    auto answer = fx.updater(command.substr(kUpdaterPrefix.size()));
    return answer ? ok_json(*answer) : failed(answer.error());
  }
  constexpr std::string_view kStore = "plugin:store|";
  if (command.substr(0, kStore.size()) == kStore) return run_store(command.substr(kStore.size()), args, fx.stores);
  return {false, commands::command_not_found_text(command)};
}

}  // namespace orlix::shell
