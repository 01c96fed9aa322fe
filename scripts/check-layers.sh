#!/bin/bash
# Fails when a source file of the program includes a header from a layer above its own, or
# from a layer beside it. The libraries follow the same layers (an arrow back also fails to
# compile, as the upper layer's folder is not on the lower one's include path); this check
# names the offending line instead of a missing header.
#
# Layers, lowest first; each folder may include its own headers and those of the folders
# listed for it:
#   common/Instrument/*  the GUI-free core (korvcore), in rooms of its own (below)
#   common/Player        plays an instrument from MIDI (korvengine)
#   common/Audition      the GUI-free audition source (korvaudition)
#   common/Ui            the dialog and drag seams (korvui)
#   editor               the articulation panels (korveditor)
#   browsers             the file browser and the articulation list (korvbrowsers)
#   app                  the window, which wires them together (korvgui)
#   kcitool              the command-line tool (its render command plays through common/Player)
#   plugin               the korvplayer plugin over the engine
#
# The core's rooms, each a library of its own, lowest first:
#   Codec           the block codec: kernels, the encoder, the stream layout check
#   AudioFiles      reading audio files (WAV, AIFF, FLAC, Ogg) into floats
#   Model           articulations, layers, the rules of levels and release times
#   Records         the tagged records, the byte reading and file writing under them, and the
#                   opened file (CSampleFile) that samples read from
#   Samples         one sample (CWaveData), the pool of an instrument's samples, and the
#                   streamer that reads the rest of opened samples from their file
#   Rate            converting samples and pools between sample rates
#   Peaks           the outlines of samples that the editor's cells draw, measured off the
#                   message thread and kept per sample
#   InstrumentFile  the instrument as a whole (CInstrument) and its ".kci" reader and writer
#   Mapping         how the names of sample files and folders map to articulations, layers and
#                   cells (kcitool's pack, and the editor's folder drop)
set -u
cd "$(dirname "$0")/.."

core=common/Instrument
core_rooms="$core/Codec $core/AudioFiles $core/Model $core/Records $core/Samples $core/Rate $core/Peaks $core/InstrumentFile $core/Mapping"
declare -A allowed=(
    [$core/Codec]=""
    [$core/AudioFiles]=""
    [$core/Model]=""
    [$core/Records]=""
    [$core/Samples]="$core/Codec $core/AudioFiles $core/Records"
    [$core/Rate]="$core/Samples $core/Codec $core/AudioFiles"
    [$core/Peaks]="$core/Samples $core/Codec"
    [$core/InstrumentFile]="$core/Rate $core/Samples $core/Records $core/Model $core/Codec $core/AudioFiles"
    [$core/Mapping]="$core/Model"
    [common/Player]="$core_rooms"
    [common/Audition]="$core_rooms"
    [common/Ui]=""
    [editor]="$core_rooms common/Ui"
    [browsers]="common/Ui"
    [app]="$core_rooms common/Player common/Audition common/Ui editor browsers"
    [kcitool]="$core_rooms common/Player"
    [plugin]="$core_rooms common/Player common/Ui"
)

# No source may sit at the top of the core: every one belongs to a room.
for stray in "$core"/*.h "$core"/*.cpp; do
    [ -e "$stray" ] || continue
    echo "$stray: the core's sources belong in one of its rooms"
    exit 1
done

# Folders whose files also sit one level down, in subfolders of their own; the subfolders
# belong to the folder's layer.
declare -A nested=(
    [kcitool]=1
)

# Which folder each header of the program lives in.
declare -A home=()
for dir in "${!allowed[@]}"; do
    for header in "$dir"/*.h ${nested[$dir]:+"$dir"/*/*.h}; do
        [ -e "$header" ] || continue
        home[${header##*/}]=$dir
    done
done

failures=0
for dir in "${!allowed[@]}"; do
    for source in "$dir"/*.h "$dir"/*.cpp ${nested[$dir]:+"$dir"/*/*.h "$dir"/*/*.cpp}; do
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
