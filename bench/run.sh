#!/usr/bin/env bash
# Builds the benchmarks in an optimised tree (build/bench) and runs every hot path beside its baseline,
# printing one line per figure: the project's median [min-max], the baseline's, and their ratio. Runs of the
# two sides take turns (BENCH_ROUNDS of each, at least 5). Exits non-zero only when a program fails; a ratio
# outside its goal is for the reader to judge.
#   bench/run.sh                     # everything
#   bench/run.sh search capture      # only some: search, recording, wav, chunks, waveform, capture, database,
#                                    # startup, sync-crypto, sync-run, opus, transcription, embeddings, ask,
#                                    # workout-parse, large-library, paste
# BENCH_JOBS sets the build's parallel jobs (default 3), BENCH_WORK_DIR where the generated data lives
# (default build/bench/work; the 100,000-note databases are generated there once per version and reused),
# BENCH_MEMORY_DIR a folder on tmpfs for the sync rows (default /dev/shm/orlix-bench-<uid>).
set -uo pipefail
cd "$(dirname "$0")/.."

rounds=${BENCH_ROUNDS:-5}
if (( rounds < 5 )); then rounds=5; fi
build=build/bench
work=${BENCH_WORK_DIR:-$build/work}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
selected=("$@")
if (( ${#selected[@]} == 0 )); then selected=(search recording wav chunks waveform capture database startup sync-crypto sync-run opus transcription embeddings ask workout-parse large-library paste); fi
wants() { [[ " ${selected[*]} " == *" $1 "* ]]; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLIX_SANITIZE=OFF -DORLIX_BUILD_TESTS=OFF \
  -DORLIX_BUILD_BENCHMARKS=ON >/dev/null || exit 1
targets=(bench-compare)
wants search && targets+=(bench-note-search)
wants recording && targets+=(bench-durable-recording)
wants wav && targets+=(bench-wav-16k)
wants chunks && targets+=(bench-cloud-chunks)
wants waveform && targets+=(bench-waveform)
wants capture && targets+=(bench-capture-cpu)
wants database && targets+=(bench-fresh-database orlix-cli)
wants startup && targets+=(bench-startup bench-bare-window orlix)
wants sync-crypto && targets+=(bench-sync-crypto bench-sync-documents)
wants sync-run && targets+=(bench-sync-run)
wants opus && targets+=(bench-ogg-opus)
wants transcription && targets+=(bench-local-transcription orlix-make-test-whisper-model)
wants embeddings && targets+=(bench-embeddings)
wants ask && targets+=(bench-ask-retrieval)
wants workout-parse && targets+=(bench-workout-parse)
wants large-library && targets+=(bench-large-library orlix-cli)
wants paste && targets+=(bench-dictation-paste bench-minimal-paste orlix-text-window-helper orlix-cli)
cmake --build "$build" --target "${targets[@]}" -j "${BENCH_JOBS:-3}" >/dev/null || {
  echo "bench/run.sh: the build failed (cmake --build $build --target ${targets[*]} shows why)" >&2
  exit 1
}
mkdir -p "$work"
bin=$build/bench
failed=0
fail() { echo "bench/run.sh: $1 failed" >&2; failed=1; }

# Instructions that callgrind counts inside the function named by $2, on the callback's thread, per second
# of audio.
capture_seconds=60
callgrind_rate() {
  local mode=$1 function=$2 out="$work/callgrind.$1"
  rm -f "$out"*
  valgrind --tool=callgrind --separate-threads=yes --toggle-collect="$function" --callgrind-out-file="$out" \
    "$bin/bench-capture-cpu" "$mode" "$work" "$capture_seconds" >"$work/callgrind.$mode.log" 2>&1 || return 1
  # Only the thread that runs the callback counts; the writer thread has a file of its own.
  local total
  total=$(grep -h '^totals:\|^summary:' "$out"-01 2>/dev/null | head -1 | awk '{print $2}')
  [[ -n "$total" ]] || return 1
  awk -v t="$total" -v s="$capture_seconds" 'BEGIN { printf "%.4f", t / s / 1e6 }'
}

if wants search; then "$bin/bench-note-search" "$work" "$rounds" || fail "note search"; fi
if wants recording; then "$bin/bench-durable-recording" "$work" "$rounds" || fail "durable recording"; fi
if wants wav; then "$bin/bench-wav-16k" "$work" "$rounds" || fail "WAV to 16 kHz"; fi
if wants chunks; then "$bin/bench-cloud-chunks" "$work" "$rounds" || fail "cloud audio chunks"; fi
if wants waveform; then "$bin/bench-waveform" "$work" "$rounds" || fail "waveform"; fi
if wants sync-crypto; then
  "$bin/bench-sync-crypto" "$work" "$rounds" || fail "sync cryptography"
  "$bin/bench-sync-documents" "$work" "$rounds" || fail "sync documents"
fi
if wants sync-run; then
  # The devices' homes once in memory (tmpfs) and once on the work dir's disk; a sync of 10,000 notes takes
  # minutes on a disk, so BENCH_SYNC_LARGE_ROUNDS (default 3) rounds of it are run.
  memory_dir=${BENCH_MEMORY_DIR:-/dev/shm/orlix-bench-$(id -u)}
  "$bin/bench-sync-run" "$memory_dir" "$work" "$rounds" "${BENCH_SYNC_LARGE_ROUNDS:-3}" || fail "sync run"
fi
if wants opus; then
  if command -v opusenc >/dev/null; then
    "$bin/bench-ogg-opus" modules/orlix-audio/tests/fixtures/speech_16k.wav "$work" "$rounds" || fail "Ogg Opus"
  else
    fail "Ogg Opus (opusenc is not installed: opus-tools)"
  fi
fi
if wants transcription; then
  # The small test model and one of the base model's size (about 148 MB), written once. Each is written
  # beside its name and renamed when whole, so that a run interrupted while writing leaves no cut model behind.
  write_model() {
    [[ -s "$1" ]] && return 0
    "$build/modules/orlix-stt/orlix-make-test-whisper-model" "$1.part" "${@:2}" >/dev/null && mv "$1.part" "$1"
  }
  model="$work/test-whisper-model.bin"
  base_model="$work/test-whisper-base-model.bin"
  write_model "$model" || fail "writing the test speech model"
  write_model "$base_model" --state 512 --layers 6 --heads 8 || fail "writing the base-size speech model"
  "$bin/bench-local-transcription" "$build/apps/desktop/orlix-stt-worker" "$base_model" "$model" \
    modules/orlix-audio/tests/fixtures/speech_16k.wav "$work" "$rounds" || fail "local transcription"
fi
if wants embeddings; then
  "$bin/bench-embeddings" "$build/modules/orlix-ai/test-text-models" "$work" "$rounds" || fail "embeddings"
fi
if wants ask; then
  "$bin/bench-ask-retrieval" "$build/modules/orlix-ai/test-text-models" "$work" "$rounds" || fail "Ask retrieval"
fi
if wants workout-parse; then "$bin/bench-workout-parse" "$work" "$rounds" || fail "workout parse"; fi
if wants large-library; then
  "$bin/bench-large-library" "$build/apps/desktop/orlix-cli" "$work" "$rounds" || fail "large library"
fi
if wants paste; then
  "$bin/bench-dictation-paste" "$build/apps/desktop/orlix-cli" "$bin/orlix-text-window-helper" \
    "$bin/bench-minimal-paste" "$work" \
    "$rounds" || fail "dictation paste"
fi
if wants capture; then
  if command -v valgrind >/dev/null; then
    project=() baseline=()
    for ((i = 0; i < rounds; i++)); do
      for turn in 0 1; do
        if (( (turn + i) % 2 == 0 )); then
          v=$(callgrind_rate project 'orlix::audio::CaptureCallback::on_block*') || { fail "capture (project)"; break 2; }
          project+=("$v")
        else
          v=$(callgrind_rate baseline 'orlix::bench::baseline_on_block*') || { fail "capture (baseline)"; break 2; }
          baseline+=("$v")
        fi
      done
    done
    if (( ${#project[@]} > 0 && ${#baseline[@]} > 0 )); then
      "$bin/bench-compare" "capture CPU per audio second" "Minstr" "<= 2.5x" "${project[@]}" -- "${baseline[@]}" ||
        fail "capture comparison"
    fi
  else
    fail "capture (valgrind is not installed)"
  fi
fi
if wants database; then
  "$bin/bench-fresh-database" "$build/apps/desktop/orlix-cli" sqlite3 "$work" "$rounds" || fail "fresh database"
fi
if wants startup; then
  "$bin/bench-startup" "$build/apps/desktop/orlix" "$bin/bench-bare-window" "$work" "$rounds" || fail "start-up"
fi
exit "$failed"
