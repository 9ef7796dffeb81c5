"use strict";

// The page is small on purpose: it proves the bridge (a real command and an event) until the full front end
// lands. "#/overlay" shows the recording overlay instead of the main page.
const EVENTS = ["deep-link://new-url", "transcription-snapshot", "workouts-updated", "menu-recording", "menu-pause", "menu-stop",
  "menu-search", "menu-settings", "menu-home", "menu-tasks", "menu-fitness", "menu-dashboard"];

function showOverlay() {
  document.body.classList.add("overlay");
  document.getElementById("main-page").hidden = true;
  document.getElementById("overlay-page").hidden = false;
}

function addEvent(name, payload) {
  const list = document.getElementById("events");
  const muted = list.querySelector(".muted");
  if (muted) muted.remove();
  const item = document.createElement("li");
  item.textContent = name + " " + JSON.stringify(payload);
  list.prepend(item);
}

async function showMainPage() {
  window.invoke("plugin:app|version").then((v) => { document.getElementById("version").textContent = v; },
    () => { document.getElementById("version").textContent = "unknown"; });
  for (const name of EVENTS) {
    await window.listen(name, (e) => {
      addEvent(e.event, e.payload);
      window.invoke("log_frontend_event", { message: "event " + e.event + " " + JSON.stringify(e.payload) })
        .catch(() => {});
    });
  }
  const status = document.getElementById("settings-status");
  const bridge = document.getElementById("bridge-status");
  try {
    const settings = await window.invoke("get_settings", {});
    status.textContent = "The core answered get_settings:";
    document.getElementById("settings").textContent = JSON.stringify(settings, null, 2);
    document.title = "Orlix";
    bridge.textContent = "Connected to the core";
    bridge.classList.add("ok");
    await window.invoke("log_frontend_event",
      { message: "bridge ok: get_settings answered with " + Object.keys(settings).length + " keys on " +
          window.__ORLIX_RUNTIME_PLATFORM__ });
  } catch (err) {
    status.textContent = "get_settings failed: " + err;
    status.classList.add("error");
    bridge.textContent = "Not connected";
    bridge.classList.add("failed");
    window.invoke("log_frontend_event", { message: "bridge failed: get_settings: " + err }).catch(() => {});
  }
}

if (location.hash === "#/overlay") showOverlay(); else showMainPage();
