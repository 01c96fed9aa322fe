#!/bin/bash
# The user's work is guarded in the real korvedit binary under Xvfb: Ctrl+Z takes back a
# drop, and closing the window with unsaved changes asks "Save changes to the instrument?":
# Escape (Cancel) keeps the program running, Return (Save) saves through the chooser first.
set -u
korvedit=$1
kci_dump=$2
xclose=$3
. "$(dirname "$0")/common.sh"
start_session

echo "starting"; start_editor
drag 80 137 370 200 # kick.wav onto the top cell
drag 80 155 370 250 # snare.wav onto the next one
# Nothing of the drag image stays painted: the cells look the same before and after the
# pointer passes over them (X without a compositor repaints only what the program repaints).
import -window "$win" -crop 240x120+260+170 +repage "$work/after-drop.png"
xdotool mousemove --window "$win" 370 200; sleep 0.3
xdotool mousemove --window "$win" 370 250; sleep 0.3
xdotool mousemove --window "$win" 700 560; sleep 0.5
import -window "$win" -crop 240x120+260+170 +repage "$work/after-hover.png"
differing=$(compare -metric AE "$work/after-drop.png" "$work/after-hover.png" null: 2>&1)
[ "$differing" = 0 ] || fail "the drag image stayed painted ($differing pixels changed on hover)"
# Ctrl+S saves both, so that what follows starts from a known state.
xdotool key ctrl+s
both="$samples/both.kci"
answer_file_dialog "Save Korvane Instrument as" "$both"
wait_for 15 test -s "$both" || fail "Ctrl+S did not save"
"$kci_dump" "$both" | grep -q "^samples 2$" || fail "the drops did not land: $("$kci_dump" "$both")"
xdotool key ctrl+z # takes the snare back: the instrument differs from the saved one
sleep 0.5

# Closing asks; Escape is Cancel.
"$xclose" "$win"
wait_for 15 dialog_open "Instrument Editor" || fail "closing with unsaved changes did not ask"
sleep 0.5
xdotool key Escape
wait_for 15 sh -c "! xdotool search --name '^Instrument Editor' >/dev/null 2>&1" || fail "the question stayed"
sleep 0.5
kill -0 $pid 2>/dev/null || fail "Cancel ended the program"

# Closing again; Return is Save: the chooser comes, the file is written, the program ends.
"$xclose" "$win"
wait_for 15 dialog_open "Instrument Editor" || fail "the second close did not ask"
sleep 0.5
xdotool key Return
saved="$samples/guarded.kci"
answer_file_dialog "Save Korvane Instrument as" "$saved"
wait_for 15 process_gone $pid || fail "the program did not end after saving"
pid=""

"$kci_dump" "$saved" > "$work/saved.txt" || fail "the saved file does not load"
grep -q "^samples 1$" "$work/saved.txt" || fail "the undone drop was saved: $(cat "$work/saved.txt")"
grep -q "^sample 0 kick " "$work/saved.txt" || fail "kick missing: $(cat "$work/saved.txt")"
echo "guard: ok"
