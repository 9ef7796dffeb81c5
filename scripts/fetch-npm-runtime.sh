#!/usr/bin/env bash
# Fetches the shared libraries of one prebuilt npm package into <destination>/lib. The tarball comes straight from
# the npm registry over HTTPS (curl, with the system's certificate store) and is checked against the pinned
# sha512 before anything in it is unpacked; a mismatch leaves nothing behind. Idempotent: a folder that was
# completed for this very integrity is kept.
#   scripts/fetch-npm-runtime.sh <package> <version> <sha512 integrity> <folder inside the package> <destination>
set -euo pipefail

package=${1:?package}; version=${2:?version}; integrity=${3:?integrity}; inner=${4:?folder}; destination=${5:?dest}
registry=${ORLIX_NPM_REGISTRY:-https://registry.npmjs.org}
lib="$destination/lib"
stamp="$destination/integrity"

[ -d "$lib" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$integrity" ] && exit 0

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
tar -xzf "$work/package.tgz" -C "$work/unpacked" --no-same-owner --no-same-permissions "package/$inner"
mkdir -p "$destination"
rm -rf "$lib.partial" "$stamp"
mkdir "$lib.partial"
cp -P "$work/unpacked/package/$inner"/*.so* "$lib.partial/"
rm -rf "$lib"
mv "$lib.partial" "$lib"
printf '%s' "$integrity" >"$stamp"
