#!/bin/bash
# Runs every libFuzzer harness of a fuzz build for a number of inputs each, seeded from
# fuzz/corpus-<name> when such a folder exists. Usage: run-fuzzers.sh <build-dir> <runs>
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
runs=${2:-200000}
for harness in "$dir"/fuzz/fuzz_*; do
    [ -x "$harness" ] || continue
    name=$(basename "$harness")
    case "$name" in
        # Files of a few hundred kB: quadratic growth shows only with many records. Loading
        # costs a small multiple of the file plus what its samples decode to, so more than
        # 2 GB, or 20 s, for one input is a failure of that budget.
        fuzz_instrument_loader) options=(-max_len=400000 -rss_limit_mb=2048 -timeout=20) ;;
        *) options=(-max_len=65536) ;;
    esac
    corpus="$dir/corpus-$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds-$name" ] && seeds+=("fuzz/seeds-$name")
    # The transfer takes what the loader accepts: the loader's seeds are its seeds.
    [ "$name" = fuzz_transfer ] && seeds+=("fuzz/seeds-fuzz_instrument_loader")
    case "$name" in
        # A dropped file may cost what it decodes to (20 s of stereo at 768 kHz is 123 MB of
        # floats) and its conversion; beyond that, memory or time is a finding.
        fuzz_sample_file) options+=(-rss_limit_mb=1024 -timeout=20) ;;
        # Every input builds editor panels; JUCE's lazily made caches would make every input
        # look like a leak and the leak scan would cost more than the input.
        fuzz_transfer) options+=(-rss_limit_mb=3072 -timeout=30 -detect_leaks=0) ;;
        # A bank costs a small multiple of its size: no single allocation of 64 MB for an input
        # of at most 64 kB (libgig sizes its tables by counts that the file gives).
        fuzz_bank_import) options+=(-rss_limit_mb=1024 -malloc_limit_mb=64 -timeout=20) ;;
    esac
    echo "=== $name: $runs inputs"
    LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan-libgig.supp:print_suppressions=0 "$harness" -runs="$runs" "${options[@]}" "$corpus" "${seeds[@]}"
done
