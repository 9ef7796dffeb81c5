#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and test Orlix. Idempotent: installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache git ca-certificates lld
  # Prebuilt native runtimes come from the npm registry as tarballs, checked by their sha512.
  curl openssl
  libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3
  # The zone database: local dates follow TZ, and the tests set it to named zones.
  tzdata
  # The locale sources: the build generates a comma-decimal locale (fr_FR.UTF-8) for the tests with localedef.
  locales
  # The machine's IANA time-zone name, recorded with each workout session.
  libhowardhinnant-date-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev
  # Regular expressions with Unicode classes and case folding.
  libonig-dev
  # The agent's settings file (agent.toml) is read with the TOML library.
  libtomlplusplus-dev
  libsodium-dev
  # The local embedder and reranker tokenise with SentencePiece; the tests write stand-in models with
  # python3-onnx and spm_train.
  libsentencepiece-dev sentencepiece python3-onnx
  # Desktop shell: window and web view, tray, notifications, X11 shortcuts and paste.
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev libx11-dev libxtst-dev
  # The clipboard owner's view of who holds the clipboard, and the focused text field over the accessibility
  # bus (the tests start its bus launcher on their private session bus).
  libxfixes-dev libatspi2.0-dev at-spi2-core
  # Audio capture through the sound server (PulseAudio or PipeWire's PulseAudio service).
  libpulse-dev
  # Long recordings go to the cloud as Ogg Opus; the tests decode what was encoded.
  libopusenc-dev libopusfile-dev
  # The sign-in header and the sync keys in the desktop keyring through the Secret Service; the tests start their
  # own keyring and ask it with gdbus which items it holds.
  libsecret-1-dev gnome-keyring libglib2.0-bin
  # Network layer: HTTP on libcurl, WebSocket on Boost.Beast with OpenSSL; cpp-httplib only for the loopback fakes.
  libcurl4-openssl-dev libboost-dev libssl-dev libcpp-httplib-dev
  # What the tests start for themselves: a virtual display, a session bus, a notification daemon, a private
  # sound server, and the tools that make and check test sounds and screenshots.
  xvfb xauth dbus dbus-x11 notification-daemon pulseaudio pulseaudio-utils espeak-ng sox x11-apps imagemagick
  # Only for bench/run.sh: Debian's Opus encoder is the baseline of the Ogg Opus benchmark.
  opus-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
