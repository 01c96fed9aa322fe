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

# Driving the editor (the caller sets korvedit; these set pid and win).
start_editor() {
    "$korvedit" >/dev/null 2>&1 &
    pid=$!
    wait_for 30 has_window $pid || fail "the window did not appear"
    win=$(windows_of $pid)
    # Input that arrives while the new window is still settling can be lost; give it time.
    sleep 1
}

# Window-relative mouse helpers.
click_at() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
drag() { # x1 y1 x2 y2: press, move in steps, release
    xdotool mousemove --window "$win" "$1" "$2" mousedown 1
    local i
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --window "$win" $(( $1 + ($3 - $1) * i / 8 )) $(( $2 + ($4 - $2) * i / 8 ))
        sleep 0.05
    done
    sleep 0.1
    xdotool mouseup 1
    # The drag image slides back and goes; wait for it before the next gesture.
    sleep 1
}

# Answers JUCE's own file dialog: the file name goes into its "file:" box (bottom, 64 px
# up), then its Save/Open button (bottom right) is clicked. Keys go through XTEST to the
# focused window, as a user's would.
dialog_open() { xdotool search --name "^$1" >/dev/null 2>&1; }

# Clicks a button until its dialog shows (a freshly mapped window may miss the first click).
click_for_dialog() { # x y title
    local attempt
    for attempt in 1 2 3; do
        click_at "$1" "$2"
        wait_for 5 dialog_open "$3" && return 0
    done
    fail "dialog '$3' did not appear"
}

answer_file_dialog() { # title path
    wait_for 15 dialog_open "$1" || fail "dialog '$1' did not appear"
    local dialog WIDTH HEIGHT
    dialog=$(xdotool search --name "^$1" | head -1)
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove --window "$dialog" $(( WIDTH / 2 + 30 )) $(( HEIGHT - 64 )) click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 5 "$(basename "$2")"
    sleep 0.2
    xdotool mousemove --window "$dialog" $(( WIDTH - 55 )) $(( HEIGHT - 24 )) click 1
    wait_for 15 sh -c "! xdotool search --name '^$1' >/dev/null 2>&1" || fail "dialog '$1' did not close"
    sleep 0.3
}

save_as() { # path
    echo "saving $1"
    click_for_dialog 610 47 "Save Korvane Instrument as" # "Save Instrument"
    answer_file_dialog "Save Korvane Instrument as" "$1"
    wait_for 15 test -s "$1" || fail "$1 was not written"
}


# make_sample_folder <dir>: kick.wav and snare.wav in <dir>, which the browser shows at start.
make_sample_folder() {
    local samples=$1
    mkdir -p "$samples"
    sox -n -r 44100 -b 16 "$samples/kick.wav" synth 0.3 sine 60 vol 0.8
    sox -n -r 44100 -b 16 -c 2 "$samples/snare.wav" synth 0.2 noise vol 0.5
    local settings_dir="$HOME/BrennickKorvaneInstrumentEditorData"
    mkdir -p "$settings_dir"
    cat > "$settings_dir/BrennickKorvaneInstrumentEditor.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="BrowserBasePath" val="$samples"/>
</PROPERTIES>
EOF
}

# start_session: checks the tools, makes $work with $samples in it (removed at exit, with
# the editor if it still runs) and enters the program's folder. Uses $korvedit and $xclose.
start_session() {
    [ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
    command -v sox >/dev/null || fail "sox is needed to make the samples"
    work=$(mktemp -d /tmp/korv-e2e.XXXXXX)
    pid=""
    trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    samples="$work/samples"
    make_sample_folder "$samples"
    "$xclose" --prepare || fail "cannot prepare the display"
    cd "$(dirname "$korvedit")" || fail "no program folder"
}
