#!/bin/bash
# A real LV2 host: jalv loads the built plugin on the running JACK server, plays until its
# ports are there and it has run while connected, and stops cleanly on SIGTERM.
# Usage: jalv_host.sh LV2_BUNDLE_FOLDER PLUGIN_URI
set -uo pipefail
bundle=$1 uri=$2
for tool in jalv lv2ls jack_lsp jack_connect; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: sh scripts/deps.sh test"; exit 1; }
done

export LV2_PATH
LV2_PATH=$(dirname "$bundle")
lv2ls | grep -qxF "$uri" || { echo "lv2ls does not list $uri in $LV2_PATH"; exit 1; }

client=korvjalv$$
work=$(mktemp -d)
log=$work/jalv.log
# jalv reads commands from its input and ends at its end: a pipe held open by this script
# keeps it running, with nothing to read, until the script lets go.
mkfifo "$work/input"
jalv -n "$client" "$uri" <"$work/input" >"$log" 2>&1 &
pid=$!
exec 3>"$work/input"
trap 'kill "$pid" 2>/dev/null; exec 3>&-; rm -rf "$work"' EXIT

# Ready when JACK lists the plugin's outputs (generous: a loaded machine starts slowly).
for _ in $(seq 1 600); do
    jack_lsp 2>/dev/null | grep -q "^$client:" && break
    kill -0 "$pid" 2>/dev/null || { echo "jalv ended early:"; cat "$log"; exit 1; }
    sleep 0.1
done
ports=$(jack_lsp 2>/dev/null | grep "^$client:" || true)
[ -n "$ports" ] || { echo "jalv never showed its ports:"; cat "$log"; exit 1; }
echo "jalv ports:"; echo "$ports"

# Connected to the server's playback, it runs through JACK cycles until the server reports
# the connection, and is still alive after.
out=$(echo "$ports" | grep -i out | head -1)
jack_connect "$out" system:playback_1 || { echo "cannot connect $out"; exit 1; }
for _ in $(seq 1 100); do
    jack_lsp -c "$out" 2>/dev/null | grep -q "system:playback_1" && break
    sleep 0.1
done
jack_lsp -c "$out" | grep -q "system:playback_1" || { echo "the connection never showed"; exit 1; }
kill -0 "$pid" 2>/dev/null || { echo "jalv died while playing:"; cat "$log"; exit 1; }

# SIGTERM asks jalv to stop; the end of its input then lets it leave its prompt.
kill -TERM "$pid"
exec 3>&-
wait "$pid"
status=$?
trap 'rm -rf "$work"' EXIT
if [ "$status" -ne 0 ]; then
    echo "jalv exited with $status after SIGTERM:"; cat "$log"; exit 1
fi
echo "jalv loaded $uri, played and stopped cleanly"
