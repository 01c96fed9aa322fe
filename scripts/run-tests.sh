#!/bin/bash
# Builds and runs every test: plain, then AddressSanitizer+UBSan, then the audition
# safety tests under ThreadSanitizer. Starts Xvfb and a JACK dummy server for the run
# and stops them after; everything runs with a temporary HOME.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=$(nproc 2>/dev/null || echo 2)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros

TEST_HOME=$(mktemp -d /tmp/korvtest-home.XXXXXX)
export HOME="$TEST_HOME" XDG_CONFIG_HOME="$TEST_HOME/.config"
# ccache keeps its cache where it was, not in the temporary home.
export CCACHE_DIR="${CCACHE_DIR:-/root/.cache/ccache}"
[ "$(id -u)" -ne 0 ] && export CCACHE_DIR="${CCACHE_DIR_USER:-/tmp/korv-ccache-$(id -u)}"

PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$TEST_HOME"
}
trap cleanup EXIT

# A display for the GUI tests.
DISPLAY_NUM=$(( 90 + RANDOM % 400 ))
Xvfb ":$DISPLAY_NUM" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUM"

# Audio devices without a sound card: JACK's dummy backend with real timing, one server
# per rate (a dummy server has exactly one rate, so the audio tests change the device's
# rate by reopening it on the other server). The audio tests find the servers by these
# names; JACK_DEFAULT_SERVER is the 44100 Hz one, the rate the editor starts at.
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
# KORV_JACK_PREFIX lets two runs on one machine keep their servers apart.
export KORV_JACK_SERVER_44100=${KORV_JACK_PREFIX:-korv}44 KORV_JACK_SERVER_48000=${KORV_JACK_PREFIX:-korv}48
export JACK_DEFAULT_SERVER=$KORV_JACK_SERVER_44100
# A client that misses a cycle by more than the timeout is dropped for good; JACK's 500 ms
# default is too short for sanitized test programs on a busy two-core machine.
for server_rate in "$KORV_JACK_SERVER_44100:44100" "$KORV_JACK_SERVER_48000:48000"; do
    jackd --no-realtime -t 5000 -n "${server_rate%%:*}" -d dummy -r "${server_rate##*:}" -p 256 >/dev/null 2>&1 &
    PIDS+=($!)
done
for server in "$KORV_JACK_SERVER_44100" "$KORV_JACK_SERVER_48000"; do
    JACK_DEFAULT_SERVER=$server timeout 15 jack_wait -w -t 10 >/dev/null 2>&1 \
        || echo "warning: JACK server $server did not start: the audio tests will fail"
done
for i in $(seq 1 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done

run_suite() { # name build-dir cmake-args... -- ctest-args...
    local name=$1 dir=$2; shift 2
    local cmake_args=() ctest_args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    ctest_args=("$@")
    echo "=== $name: configure and build ($dir)"
    cmake -S . -B "$dir" -G Ninja "${cmake_args[@]}" >/dev/null
    # TARGETS (optional): build only these, for a stage that runs only some tests.
    cmake --build "$dir" -j "$JOBS" ${TARGETS:+--target $TARGETS}
    echo "=== $name: tests"
    (cd "$dir" && ctest --output-on-failure --timeout 300 "${ctest_args[@]}")
}

# KORV_STAGES picks stages for a developer's quick run (e.g. "plain"); CI runs them all.
STAGES=${KORV_STAGES:-"plain asan tsan"}
stage() { case " $STAGES " in *" $1 "*) return 0 ;; esac; return 1; }

if stage plain; then
    run_suite "plain" build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_BUILD_BENCH=OFF -- ${KORV_CTEST_ARGS:-}
fi
# Leak detection on: the program's own allocations must all be freed by the end of every test.
# The plugin is built and hosted in the plain stage only: hosts load it unsanitized.
if stage asan; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "address+undefined sanitizers" build-asan -DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=address,undefined -DKORV_BUILD_BENCH=OFF -DKORV_BUILD_PLUGIN=OFF -- -LE "e2e|plugin" ${KORV_CTEST_ARGS:-}
fi
# The audition safety test (tests/audio/*Safety*.cpp) plays pooled samples on the JACK
# device while the program resets, converts and replaces the pool; ThreadSanitizer stops
# the run at the first race between the message, read-ahead and audio threads.
if stage tsan && ls tests/audio/*Safety*.cpp >/dev/null 2>&1; then
    TARGETS=korvaudio_tests TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/audio/tsan.supp" \
        run_suite "thread sanitizer (audition safety)" build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_SANITIZE=thread -DKORV_BUILD_BENCH=OFF -DKORV_BUILD_PLUGIN=OFF -- -R Safety
fi
echo "=== all test suites passed"
