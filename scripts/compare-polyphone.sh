#!/usr/bin/env bash
# A trial, not part of `make test`: imports a SoundFont 2 bank twice, directly (`kcitool import
# BANK.sf2`) and through the SFZ that polyphone writes of it (`polyphone -3`), compares the two
# instruments of each preset with korv_kci_compare, and prints a summary: presets compared,
# presets identical, and each kind of difference with the number of presets that show it and
# its count, and the presets that differ only where polyphone's SFZ cannot say the same (names,
# which it writes no labels for, and its scale of attenuations). Skips (exit 0) with a message
# when polyphone is not installed.
#
#   scripts/compare-polyphone.sh BUILD_DIR BANK.sf2 [BANK:PROGRAM ...]
#
# BUILD_DIR holds kcitool/kcitool and tests/korv_kci_compare (build the targets kcitool and
# korv_kci_compare). Without BANK:PROGRAM every preset is compared. KEEP=DIR keeps the work
# folder there (the SFZ, both instruments and each preset's differences in DIR/diff).
#
# polyphone writes initialAttenuation as `volume` = -(centibels / 10) * 0.4 * 0.397 dB (its own
# scales; the SF2 specification's unit is the centibel), so volumes in that ratio are counted
# as "volumes (scaled as expected)", apart from other volume differences.
set -uo pipefail

build=${1:?usage: $0 BUILD_DIR BANK.sf2 [BANK:PROGRAM ...]}
bank=${2:?usage: $0 BUILD_DIR BANK.sf2 [BANK:PROGRAM ...]}
shift 2
kcitool=$build/kcitool/kcitool
compare=$build/tests/korv_kci_compare
if ! command -v polyphone > /dev/null; then
    echo "skipped: polyphone is not installed (Debian package polyphone)"
    exit 0
fi
for tool in "$kcitool" "$compare"; do
    [ -x "$tool" ] || { echo "no $tool (build the targets kcitool and korv_kci_compare)" >&2; exit 1; }
done
[ -f "$bank" ] || { echo "no bank $bank" >&2; exit 1; }

if [ -n "${KEEP:-}" ]; then
    work=$KEEP
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/sfz" "$work/direct" "$work/viasfz" "$work/diff"

# "-c 110": each file named PPP_Name.sfz, in a folder per bank when the bank has several.
if ! QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work polyphone -3 -i "$bank" -d "$work/sfz" -c 110 > "$work/polyphone.log" 2>&1; then
    echo "polyphone failed:" >&2
    cat "$work/polyphone.log" >&2
    exit 1
fi

# Pairs to compare, "BBB-PPP direct.kci polyphone.sfz" split by $sep (not a space: a field may be
# empty, and names have spaces), from the SFZ files polyphone wrote.
# polyphone makes bank folders only for a bank file of several bank numbers; an SFZ outside one
# is taken for the bank asked for.
find "$work/sfz" -name '*.sfz' | sort > "$work/sfz.list"
sep=$'\x1f'
sfzFor() { # BANK PROGRAM (three digits each)
    awk -F/ -v bank="$1" -v program="$2" 'index($NF, program "_") == 1 &&
        ($(NF - 1) == bank || $(NF - 1) !~ /^[0-9][0-9][0-9]$/) { print; exit }' "$work/sfz.list"
}
: > "$work/pairs"
failed=0
if [ $# -eq 0 ]; then
    "$kcitool" import "$bank" -o "$work/direct" --quiet > "$work/direct.log" 2>&1 || {
        cat "$work/direct.log" >&2
        exit 1
    }
    for direct in "$work"/direct/*.kci; do
        name=$(basename "$direct")
        printf "%s$sep%s$sep%s\n" "${name:0:7}" "$direct" "$(sfzFor "${name:0:3}" "${name:4:3}")" >> "$work/pairs"
    done
else
    for choice in "$@"; do
        IFS=: read -r b p <<< "$choice"
        key=$(printf '%03d-%03d' "$((10#$b))" "$((10#$p))")
        direct="$work/direct/$key.kci"
        if ! "$kcitool" import "$bank" --program "$((10#$p))" --bank "$((10#$b))" -o "$direct" --quiet > "$work/direct.log" 2>&1; then
            echo "$key: no direct import: $(tail -n1 "$work/direct.log")" >> "$work/failures"
            failed=$((failed + 1))
            continue
        fi
        printf "%s$sep%s$sep%s\n" "$key" "$direct" "$(sfzFor "${key:0:3}" "${key:4:3}")" >> "$work/pairs"
    done
fi

compared=0 identical=0
while IFS=$sep read -r key direct sfz; do
    if [ -z "$sfz" ]; then
        echo "$key: no SFZ from polyphone" >> "$work/failures"
        failed=$((failed + 1))
        continue
    fi
    if ! "$kcitool" import "$sfz" -o "$work/viasfz/$key.kci" --quiet > "$work/diff/$key.import" 2>&1; then
        echo "$key: the SFZ import failed: $(tail -n1 "$work/diff/$key.import")" >> "$work/failures"
        failed=$((failed + 1))
        continue
    fi
    compared=$((compared + 1))
    if "$compare" --volume-scale 0.1588 "$direct" "$work/viasfz/$key.kci" > "$work/diff/$key.txt"; then
        identical=$((identical + 1))
    fi
done < "$work/pairs"

echo "bank: $bank"
printf '%-44s %8s %8s\n' "" presets count
# Alike: differing only where polyphone's SFZ cannot say the same (no labels, its attenuation scale).
alike=$(for file in "$work"/diff/*.txt; do
    [ -f "$file" ] && ! grep -qvE '^(identical|names: .*|volumes \(scaled as expected\): .*)$' "$file" && echo
done | wc -l)
printf '%-44s %8d\n' "presets compared" "$compared" "presets identical" "$identical" \
    "presets alike but for names and volume scale" "$alike"
[ "$failed" -eq 0 ] || printf '%-44s %8d\n' "presets not compared" "$failed"
if [ "$compared" -gt 0 ]; then
    # One line per kind: the presets that show it, then how often it was seen.
    for file in "$work"/diff/*.txt; do
        grep -v '^identical$' "$file" | sed 's/: .*//' | sort | uniq -c | sed "s|\$| $(basename "$file" .txt)|"
    done | awk '{ count = $1; key = $NF; $1 = ""; $NF = ""; sub(/^ /, ""); sub(/ $/, "");
                  presets[$0]++; total[$0] += count }
                END { for (k in presets) printf "%-44s %8d %8d\n", k, presets[k], total[k] }' | sort
fi
[ -f "$work/failures" ] && sed 's/^/  /' "$work/failures"
exit 0
