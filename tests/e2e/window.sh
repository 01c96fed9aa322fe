#!/bin/bash
# The real korvedit binary under Xvfb: one window with its title and content size, a minimum
# size, a later start handing its file to the running window, and a clean exit through "Quit"
# and through the close button.
set -u
korvedit=$1
xclose=$3
. "$(dirname "$0")/common.sh"
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
cd "$(dirname "$korvedit")"
"$xclose" --prepare || fail "cannot prepare the display"

"$korvedit" & first=$!
second=""
trap 'kill $first $second 2>/dev/null' EXIT

wait_for 30 has_window $first || fail "first window did not appear"
[ "$(windows_of $first | wc -l)" -eq 1 ] || fail "more than one window"

win=$(windows_of $first)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 627 ] || fail "content is ${WIDTH}x${HEIGHT}, not 800x627"

# A later start with a file hands it to the running window and ends; that window tries it
# (this one is damaged, so it says so).
bad=$(mktemp --suffix=.kci)
echo "not an instrument" > "$bad"
"$korvedit" "$bad" & later=$!
wait_for 30 process_gone $later || fail "the later start did not end"
wait $later; status=$?
[ $status -eq 0 ] || fail "the later start ended with status $status"
[ -z "$(windows_of $later)" ] || fail "the later start opened a window of its own"
wait_for 15 dialog_open "Instrument Editor" || fail "the running window did not take the file"
xdotool key Return
wait_for 15 sh -c "! xdotool search --name '^Instrument Editor' >/dev/null 2>&1" || fail "the message did not close"
rm -f "$bad"

# It can grow, and it tells the window manager its limits: 800 x 627 at least.
xdotool windowsize "$win" 1000 800
wait_for 5 sh -c "xdotool getwindowgeometry --shell $win | grep -q WIDTH=1000" || fail "window did not grow"
wait_for 5 sh -c "xprop -id $win WM_NORMAL_HINTS | grep -q 'minimum size: 800 by 627'" \
    || fail "minimum size not announced: $(xprop -id $win WM_NORMAL_HINTS)"
xprop -id "$win" WM_NORMAL_HINTS | grep -q "maximum size: 8192 by 8192" || fail "maximum size not announced"

# "Quit" sits 88 px from the right and 28 px from the bottom, 80 x 25.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --window "$win" $(( WIDTH - 48 )) $(( HEIGHT - 15 )) click 1
wait_for 15 process_gone $first || fail "Quit did not end the program"
wait $first; status=$?
[ $status -eq 0 ] || fail "Quit ended with status $status"

# The close button (a WM_DELETE_WINDOW message, as a window manager sends it).
"$korvedit" & second=$!
wait_for 30 has_window $second || fail "the window did not open again after Quit"
# A message that arrives while the new window is still settling can be lost; give it time.
sleep 1
"$xclose" "$(windows_of $second)"
wait_for 15 process_gone $second || fail "closing the window did not end the program"
wait $second; status=$?
[ $status -eq 0 ] || fail "close ended with status $status"
echo "window: ok"
