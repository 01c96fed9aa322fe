#!/bin/sh
# Puts korvedit where a Linux desktop finds it: the program with its presets in
# DATA/korvedit, a menu entry that opens .kci files with it in DATA/applications, and the
# .kci file type in DATA/mime. Then the desktop's caches are brought up to date, where their
# tools are installed.
# Usage: install-desktop.sh KORVEDIT_BINARY [DATA]   (DATA: default ~/.local/share)
set -eu
binary=$1
data=${2:-${XDG_DATA_HOME:-$HOME/.local/share}}
resources=$(cd "$(dirname "$0")/../resources" && pwd)

[ -x "$binary" ] || { echo "install-desktop: no program at $binary" >&2; exit 1; }

mkdir -p "$data/korvedit" "$data/applications" "$data/mime/packages"
cp "$binary" "$data/korvedit/korvedit"
cp "$resources/RVG_Ini.xml" "$data/korvedit/RVG_Ini.xml"
sed "s|@KORVEDIT@|$data/korvedit/korvedit|g" "$resources/korvedit.desktop.in" > "$data/applications/korvedit.desktop"
cp "$resources/korvedit-mime.xml" "$data/mime/packages/korvedit.xml"

if command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$data/mime"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications"
fi
echo "installed: $data/korvedit/korvedit, $data/applications/korvedit.desktop, $data/mime/packages/korvedit.xml"
