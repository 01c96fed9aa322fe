#!/bin/bash
# Fails when a source file of the program includes a header from a layer above its own, or
# from a layer beside it. The libraries follow the same layers (an arrow back also fails to
# compile, as the upper layer's folder is not on the lower one's include path); this check
# names the offending line instead of a missing header.
#
# Layers, lowest first; each folder may include its own headers and those of the folders
# listed after it:
#   common/Instrument   the model, the file format, samples (korvcore)
#   common/Player       plays an articulation from MIDI (korvengine)
#   common/Audition     the GUI-free audition source (korvaudition)
#   common/Ui           the dialog and drag seams (korvui)
#   editor              the articulation panels (korveditor)
#   browsers            the file browser and the articulation list (korvbrowsers)
#   app                 the window, which wires them together (korvgui)
#   kcitool             the command-line tool (its render command plays through common/Player)
#   plugin              the korvplayer plugin over the engine
set -u
cd "$(dirname "$0")/.."

declare -A allowed=(
    [common/Instrument]=""
    [common/Player]="common/Instrument"
    [common/Audition]="common/Instrument"
    [common/Ui]=""
    [editor]="common/Instrument common/Ui"
    [browsers]="common/Ui"
    [app]="common/Instrument common/Player common/Audition common/Ui editor browsers"
    [kcitool]="common/Instrument kcitool/commands"
    [kcitool/commands]="kcitool common/Instrument common/Player"
    [plugin]="common/Instrument common/Player common/Ui"
)

# Which folder each header of the program lives in.
declare -A home=()
for dir in "${!allowed[@]}"; do
    for header in "$dir"/*.h; do
        [ -e "$header" ] || continue
        home[${header##*/}]=$dir
    done
done

failures=0
for dir in "${!allowed[@]}"; do
    for source in "$dir"/*.h "$dir"/*.cpp; do
        [ -e "$source" ] || continue
        while IFS=: read -r line included; do
            name=${included##*/}
            target=${home[$name]:-}
            # Generated headers (BinaryData.h) and system headers are not ours to place.
            [ -z "$target" ] && continue
            [ "$target" = "$dir" ] && continue
            case " ${allowed[$dir]} " in
                *" $target "*) continue ;;
            esac
            echo "$source:$line: includes $included from $target, which $dir may not use"
            failures=$((failures + 1))
        done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$source" \
                 | sed -E 's/^([0-9]+):.*"([^"]+)"$/\1:\2/')
    done
done

if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) cross a layer upwards or sideways"
    exit 1
fi
echo "layers: every include points down"
