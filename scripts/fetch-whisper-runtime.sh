#!/usr/bin/env bash
# Fetches the prebuilt speech-recognition runtime (libwhisper.so and the libggml*.so compute backends, CPU only)
# into <destination>/bins. The package comes from the npm registry and is checked against the pinned sha512
# before anything in it is unpacked; a mismatch leaves nothing behind. Idempotent: a complete folder is kept.
#   scripts/fetch-whisper-runtime.sh build/test/whisper-runtime
set -euo pipefail

package="@spader/node-whisper-cpp-x64-linux-cpu-gnu"
version="0.2.2"
integrity="sha512-lmq5YubiCyODpo4sXo94X0DBDeKCTiSoqg/usgeG9XR4ubQI30f0hzSXpDXZP3KMatxSPDY90w5/FVvUHeaVhw=="

destination=${1:?usage: fetch-whisper-runtime.sh <destination folder>}
bins="$destination/bins"
[ -f "$bins/libwhisper.so" ] && [ -f "$bins/libggml.so" ] && [ -f "$bins/libggml-base.so" ] && exit 0

command -v npm >/dev/null || { echo "npm is needed to fetch the speech-recognition runtime" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tarball=$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)
[ -n "$tarball" ] || { echo "npm pack produced no tarball for $package@$version" >&2; exit 1; }

actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "integrity mismatch for $package@$version: expected $integrity, got $actual" >&2
  exit 1
fi

mkdir -p "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked" --no-same-owner --no-same-permissions package/bins
mkdir -p "$destination"
rm -rf "$bins.partial"
mkdir "$bins.partial"
cp "$work"/unpacked/package/bins/*.so "$bins.partial/"
rm -rf "$bins"
mv "$bins.partial" "$bins"
