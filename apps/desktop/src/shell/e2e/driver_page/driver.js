"use strict";

// The page of the end-to-end tests' build of the application: it runs each command that a test hands over as a
// deep link and reports the answer through the bridge's log, so that a test drives the core as the front end
// does. Launched again with
//   orlix-driven "orlix://drive/start_dictation"
//   orlix-driven "orlix://drive/stop_dictation_and_paste?%7B%22paste%22%3Afalse%7D"    (the arguments, encoded)
// the application logs "Frontend event: drive start_dictation ok null", or "... err <message>". Deep links
// reach every window, so only the main window runs them (the overlay loads this page too).

function report(message) {
  return window.invoke("log_frontend_event", { message: message }).catch(() => {});
}

async function run(address) {
  const url = new URL(address);
  if (url.host !== "drive") return;
  const command = url.pathname.slice(1);
  let args = {};
  try {
    if (url.search) args = JSON.parse(decodeURIComponent(url.search.slice(1)));
  } catch (err) {
    await report("drive " + command + " bad arguments: " + err);
    return;
  }
  try {
    const value = await window.invoke(command, args);
    await report("drive " + command + " ok " + JSON.stringify(value === undefined ? null : value));
  } catch (err) {
    await report("drive " + command + " err " + err);
  }
}

if (location.hash !== "#/overlay") {
  window.listen("deep-link://new-url", (e) => { for (const address of e.payload) run(address); })
    .then(() => report("drive ready"));
}
