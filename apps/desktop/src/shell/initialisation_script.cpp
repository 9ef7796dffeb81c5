#include "shell/initialisation_script.h"

#include "orlix/json/writer.h"
#include "shell/navigation_policy.h"

namespace orlix::shell {
namespace {

// invoke() posts the page's token followed by {id, cmd, args} as JSON to the "orlix" message handler and
// keeps the promise until the shell runs __ORLIX_BRIDGE__.settle(id, ok, value). listen() returns a promise of
// its unlisten function so that pages written for other shells work unchanged. The bridge object is frozen
// and not writable, so page code cannot swap it for one that intercepts replies. The token is an argument of
// the function, so it stays in its closure, and the handler's postMessage is taken before any page script
// runs, so no page script can read the token. A document that is not the application's top page (a frame, or
// a page of another origin that the shell failed to refuse) gets no bridge at all.
constexpr std::string_view kBridgeScript = R"JS((function (token, appOrigin) {
  if (window.__ORLIX_BRIDGE__ || window.top !== window ||
      window.location.protocol + "//" + window.location.host !== appOrigin) return;
  var channel = window.webkit.messageHandlers.orlix;
  var postMessage = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var pending = new Map();
  var listeners = new Map();
  var nextId = 1;
  function post(message) {
    postMessage(token + stringify(message));
  }
  var bridge = Object.freeze({
    settle: function (id, ok, value) {
      var call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value); else call.reject(value);
    },
    emit: function (event, payload) {
      var handlers = listeners.get(event);
      if (!handlers) return;
      Array.from(handlers).forEach(function (handler) {
        try { handler({ event: event, payload: payload }); } catch (e) { console.error(e); }
      });
    }
  });
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        post({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        pending.delete(id);
        reject(String(e));
      }
    });
  }
  function listen(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return Promise.resolve(function () { listeners.get(event).delete(handler); });
  }
  Object.defineProperty(window, "__ORLIX_BRIDGE__", { value: bridge });
  Object.defineProperty(window, "__ORLIX__", { value: Object.freeze({ invoke: invoke, listen: listen }) });
  window.invoke = invoke;
  window.listen = listen;

  // Links meant for another window (target "_blank", or Ctrl or Shift held) open in the user's own
  // applications instead of replacing the page; Meta and Alt clicks keep their usual meaning.
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link) return;
    if (link.target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try { url = new URL(link.href, window.location.href); } catch (_) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(function (err) { console.error(err); });
  }, true);
})()JS";

}  // namespace

std::string initialisation_script(std::string_view platform, std::string_view bridge_token) {
  std::string script(kBridgeScript);
  json::write_string(script, bridge_token);
  script += ',';
  json::write_string(script, kAppOrigin);
  script += ");\n";
  script += "window.__ORLIX_RUNTIME_PLATFORM__ = ";
  json::write_string(script, platform);
  script += ";\n";
  return script;
}

}  // namespace orlix::shell
