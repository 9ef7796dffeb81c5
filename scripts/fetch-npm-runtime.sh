#!/usr/bin/env bash
# Fetches the shared libraries of one prebuilt npm package into <destination>/lib, and optionally the C headers
# of one of its folders into <destination>/include. The tarball comes straight from the npm registry over
# HTTPS (curl, with the system's certificate store) and is checked against the pinned sha512 before anything in
# it is unpacked; a mismatch leaves nothing behind. A library whose SONAME differs from its file name also gets
# that name, so that binaries linked against it find it at run time. Idempotent: a folder that was completed for
# this very integrity (and header folder) is kept.
#   scripts/fetch-npm-runtime.sh <package> <version> <sha512 integrity> <folder inside the package> <destination>
#                                [<header folder inside the package>]
set -euo pipefail

package=${1:?package}; version=${2:?version}; integrity=${3:?integrity}; inner=${4:?folder}; destination=${5:?dest}
headers=${6:-}
registry=${ORLIX_NPM_REGISTRY:-https://registry.npmjs.org}
lib="$destination/lib"
include="$destination/include"
stamp="$destination/integrity"
stamp_text="$integrity${headers:+ $headers}"

[ -d "$lib" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ] && exit 0

# The registry serves a scoped package's tarball under its unscoped name.
url="$registry/$package/-/${package##*/}-$version.tgz"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! curl --fail --silent --show-error --location --retry 3 --proto '=https' --tlsv1.2 \
     --output "$work/package.tgz" "$url"; then
  echo "could not download $package@$version from $url" >&2
  exit 1
fi

actual="sha512-$(openssl dgst -sha512 -binary "$work/package.tgz" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "integrity mismatch for $package@$version: expected $integrity, got $actual" >&2
  exit 1
fi

mkdir -p "$work/unpacked"
tar -xzf "$work/package.tgz" -C "$work/unpacked" --no-same-owner --no-same-permissions "package/$inner" \
    ${headers:+"package/$headers"}
mkdir -p "$destination"
rm -rf "$lib.partial" "$include.partial" "$stamp"
mkdir "$lib.partial"
# Libraries only: plain and versioned names, not the packaging tools' side files (".so.meta").
find "$work/unpacked/package/$inner" -maxdepth 1 \( -name '*.so' -o -name '*.so.[0-9]*' \) \
     -exec cp -P {} "$lib.partial/" \;
for so in "$lib.partial"/*; do
  [ -f "$so" ] && [ ! -L "$so" ] || continue
  soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  if [ -n "$soname" ] && [ "$soname" != "$(basename "$so")" ] && [ ! -e "$lib.partial/$soname" ]; then
    ln -s "$(basename "$so")" "$lib.partial/$soname"
  fi
done
if [ -n "$headers" ]; then
  mkdir "$include.partial"
  cp "$work/unpacked/package/$headers"/*.h "$include.partial/"
  rm -rf "$include"
  mv "$include.partial" "$include"
fi
rm -rf "$lib"
mv "$lib.partial" "$lib"
printf '%s' "$stamp_text" >"$stamp"
