#!/bin/bash
# A sound designer's round trip with the real korvedit binary under Xvfb: the browser shows
# a folder of samples, two files are dragged from it onto grid cells, the instrument is saved
# through the save dialog, checked with korvcore, opened again in a new run of the program
# and saved once more: the second file must hold the same instrument.
set -u
korvedit=$1
kci_dump=$2
xclose=$3
. "$(dirname "$0")/common.sh"
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
command -v sox >/dev/null || fail "sox is needed to make the samples"

work=$(mktemp -d /tmp/korv-e2e.XXXXXX)
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

samples="$work/samples"
mkdir -p "$samples"
sox -n -r 44100 -b 16 "$samples/kick.wav" synth 0.3 sine 60 vol 0.8
sox -n -r 44100 -b 16 -c 2 "$samples/snare.wav" synth 0.2 noise vol 0.5

# The browser starts at the saved base folder.
settings_dir="$HOME/BrennickKorvaneInstrumentEditorData"
mkdir -p "$settings_dir"
cat > "$settings_dir/BrennickKorvaneInstrumentEditor.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="BrowserBasePath" val="$samples"/>
</PROPERTIES>
EOF

"$xclose" --prepare || fail "cannot prepare the display"
cd "$(dirname "$korvedit")"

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

# Browser rows are 18 px high from y = 110: row 0 is "..", then kick.wav, snare.wav.
# Cell (row r, column 0) of the panel centres at (370, 200 + 50 r).
echo "starting"; start_editor
drag 80 137 370 200
drag 80 155 370 250
first="$samples/first.kci"
save_as "$first"

"$kci_dump" "$first" > "$work/first.txt" || fail "the saved file does not load: $(cat "$work/first.txt")"
grep -q "^samples 2$" "$work/first.txt" || fail "expected two samples: $(cat "$work/first.txt")"
grep -q "^sample 0 kick channels 1 " "$work/first.txt" || fail "kick missing: $(cat "$work/first.txt")"
grep -q "^sample 1 snare channels 2 " "$work/first.txt" || fail "snare missing: $(cat "$work/first.txt")"
# Layer 0 is the bottom row; the top row (layer 3) holds kick, the next (layer 2) snare.
grep -q "^layer 93 slots 0$" "$work/first.txt" || fail "top layer wrong: $(cat "$work/first.txt")"
grep -q "^layer 62 slots 1$" "$work/first.txt" || fail "second layer wrong: $(cat "$work/first.txt")"

click_at 752 611 # "Quit"
wait_for 15 process_gone $pid || fail "Quit did not end the program"
pid=""

# A new run opens the file and saves it again: the same instrument comes back.
echo "starting"; start_editor
click_for_dialog 610 17 "Choose Korvane Instrument to Open" # "Open Instrument"
answer_file_dialog "Choose Korvane Instrument to Open" "$first"
second="$samples/second.kci"
save_as "$second"
"$kci_dump" "$second" > "$work/second.txt" || fail "the second file does not load"
diff "$work/first.txt" "$work/second.txt" || fail "the reopened instrument differs"

"$xclose" "$win"
wait_for 15 process_gone $pid || fail "closing did not end the program"
pid=""
echo "save_open: ok"
