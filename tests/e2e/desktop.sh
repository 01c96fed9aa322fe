#!/bin/bash
# The desktop install puts the program, its menu entry and the .kci file type in place, and
# the entry opens .kci files with the installed program.
set -u
korvedit=$1
. "$(dirname "$0")/common.sh"
data=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$data" "$log"' EXIT
install() { sh "$(dirname "$0")/../../scripts/install-desktop.sh" "$korvedit" "$data" >"$log" 2>&1; }

install || fail "the install failed: $(cat "$log")"

entry="$data/applications/korvedit.desktop"
[ -x "$data/korvedit/korvedit" ] || fail "the program was not installed"
[ -f "$data/korvedit/RVG_Ini.xml" ] || fail "the presets were not installed beside it"
grep -qx "Exec=$data/korvedit/korvedit %f" "$entry" || fail "the entry does not start the installed program: $(grep Exec "$entry")"
type=$(sed -n 's/.*mime-type type="\([^"]*\)".*/\1/p' "$data/mime/packages/korvedit.xml")
[ -n "$type" ] || fail "the file type has no name"
grep -qx "MimeType=$type;" "$entry" || fail "the entry does not open $type"
grep -q "pattern=\"\*.kci\"" "$data/mime/packages/korvedit.xml" || fail "the file type does not name .kci"

# Where the desktop's tool is installed, the file type database knows .kci files by name.
if command -v update-mime-database >/dev/null 2>&1; then
    grep -q "$type:\*\.kci" "$data/mime/globs2" || fail "the MIME database does not map *.kci: $(cat "$data/mime/globs2")"
fi

# Installing again replaces what is there without complaint.
install || fail "a second install failed: $(cat "$log")"
echo "desktop: ok"
