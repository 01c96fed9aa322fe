# Shared by the end-to-end tests: waits on X windows and processes instead of sleeping.
TITLE="Brennick Korvane Instrument Editor, ver 1.2"

fail() {
    echo "FAIL: $*" >&2
    # A picture of the screen at the moment of failure, when asked for.
    [ -n "${KORV_E2E_SHOT:-}" ] && import -window root "$KORV_E2E_SHOT" 2>/dev/null
    exit 1
}

# wait_for <seconds> <command...>: retries the command until it succeeds.
wait_for() {
    local limit=$1; shift
    local end=$(( $(date +%s%N) / 1000000 + limit * 1000 ))
    until "$@" >/dev/null 2>&1; do
        [ $(( $(date +%s%N) / 1000000 )) -gt $end ] && return 1
        sleep 0.05
    done
}

# The korvedit windows of one process.
# Only mapped windows: the program replaces its first window when it takes the native title bar.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "^$TITLE\$" 2>/dev/null; }
has_window() { [ -n "$(windows_of "$1")" ]; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }
