#!/bin/sh
# Makes the test certificate authority and the certificate of the loopback TLS test servers (IP addresses
# 127.0.0.3 to 127.0.0.10, valid for a century) in this folder. The authority's key is thrown away: running the
# script again replaces both certificates. Nothing here is trusted outside the tests, which name the
# authority's file explicitly.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Orlix test authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca-key.pem" -out test-ca.pem

sans=""
for n in 3 4 5 6 7 8 9 10; do sans="${sans}${sans:+,}IP:127.0.0.$n"; done
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.3" -keyout test-server-key.pem -out "$work/server.csr"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
  "$sans" > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA test-ca.pem -CAkey "$work/ca-key.pem" -CAcreateserial \
  -CAserial "$work/ca.srl" -days 36500 -extfile "$work/server.ext" -out test-server.pem
