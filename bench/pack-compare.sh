#!/usr/bin/env bash
# `kcitool pack` (and its dry run) against `cp -r` and `flac` of the same folder, each a whole
# process run from the page cache, repeated: prints the minimum and the median wall time of
# each, the processor time (user + system) of the fastest, and the peak resident set. The
# machine's load (uptime) is printed before and after: on a shared machine the other jobs slow
# any of these, and the processor time says more than the wall time then.
#
#   bench/pack-compare.sh KCITOOL [FOLDER] [REPEATS]
#
# FOLDER defaults to the 1 GB folder that the korv_bench PackAgainstCp benchmark makes
# (korv-bench-pack-1g in the temporary folder). flac is Debian's `flac` package; it encodes
# one file at a time, so it runs once on one core and once with one process per core.
set -euo pipefail

tool=${1:?usage: $0 KCITOOL [FOLDER] [REPEATS]}
folder=${2:-${TMPDIR:-/tmp}/korv-bench-pack-1g}
repeats=${3:-5}
command -v flac > /dev/null || { echo "flac is not installed (Debian package flac)" >&2; exit 1; }
[ -d "$folder" ] || { echo "no folder $folder (run korv_bench --benchmark_filter=PackAgainstCp)" >&2; exit 1; }

work=$(mktemp -d "$(dirname "$folder")/korv-pack-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

# Runs a command; appends "seconds peak_kB cpu_seconds" to the file named by the first argument.
# What the command before it wrote is put on the disk first, so that no run pays for another's
# writing (a pack puts its own file on the disk before it ends; the others do not).
measure() {
    local out=$1
    shift
    local start end
    sync
    start=$(date +%s.%N)
    /usr/bin/time -f "%M %U %S" -o "$work/rss" "$@" > /dev/null
    end=$(date +%s.%N)
    read -r rss user system < "$work/rss"
    echo "$(echo "$end - $start" | bc -l) $rss $(echo "$user + $system" | bc -l)" >> "$out"
}

flac_serial() {
    for articulation in "$folder"/*/; do
        local name
        name=$(basename "$articulation")
        mkdir -p "$work/flac/$name"
        # flac warns of every 24-bit WAV without the extensible header, and encodes it.
        flac -s -f --output-prefix="$work/flac/$name/" "$articulation"*.wav 2>&1 | grep -v "legacy WAVE" >&2 || true
    done
}

flac_parallel() {
    find "$folder" -mindepth 1 -maxdepth 1 -type d -print0 |
        xargs -0 -P "$cores" -I{} sh -c 'd="$1/flac/$(basename "$2")"; mkdir -p "$d"; flac -s -f --output-prefix="$d/" "$2"/*.wav 2>&1 | grep -v "legacy WAVE" >&2 || true' _ "$work" {}
}

echo "folder: $folder ($(du -sh "$folder" | cut -f1)), $repeats repeats, $cores cores"
echo "load before: $(uptime)"
cat "$folder"/*/*.wav > /dev/null # into the page cache
for ((i = 0; i < repeats; ++i)); do
    rm -rf "$work/copy" "$work/flac" "$work/out.kci"
    measure "$work/cp" cp -r "$folder" "$work/copy"
    rm -rf "$work/copy"
    measure "$work/flac1" bash -c "$(declare -f flac_serial); folder='$folder' work='$work' flac_serial"
    rm -rf "$work/flac"
    measure "$work/flacN" bash -c "$(declare -f flac_parallel); folder='$folder' work='$work' cores=$cores flac_parallel"
    rm -rf "$work/flac"
    measure "$work/pack" "$tool" pack "$folder" -o "$work/out.kci" --quiet
    rm -f "$work/out.kci"
    measure "$work/dry" "$tool" pack "$folder" --dry-run --quiet
done
echo "load after: $(uptime)"

summary() {
    local label=$1 file=$2
    sort -n "$file" | awk -v label="$label" '
        { t[NR] = $1; if (NR == 1) cpu = $3; if ($2 > rss) rss = $2 }
        END {
            median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%-24s min %7.3f s  median %7.3f s  (cpu %6.3f s)  peak RSS %6.1f MB\n", label, t[1], median, cpu, rss / 1024
        }'
}
summary "cp -r" "$work/cp"
summary "flac (1 process)" "$work/flac1"
summary "flac ($cores processes)" "$work/flacN"
summary "kcitool pack" "$work/pack"
summary "kcitool pack --dry-run" "$work/dry"
