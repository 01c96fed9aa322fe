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
start_session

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
