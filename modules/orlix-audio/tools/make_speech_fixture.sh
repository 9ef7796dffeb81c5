#!/bin/sh
# Regenerates tests/fixtures/speech_16k.wav, the spoken sentence the real-capture tests play into the private
# sound server: espeak-ng speaks at 22050 Hz, sox turns it into 16 kHz mono 16-bit PCM as the engine records.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en -s 150 -w "$tmp/speech.wav" "The quick brown fox jumps over the lazy dog."
sox "$tmp/speech.wav" -r 16000 -c 1 -b 16 "$here/tests/fixtures/speech_16k.wav"
