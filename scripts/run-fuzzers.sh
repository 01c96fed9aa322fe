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
    corpus="$dir/corpus-$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds-$name" ] && seeds+=("fuzz/seeds-$name")
    # The transfer takes what the loader accepts: the loader's seeds are its seeds.
    [ "$name" = fuzz_transfer ] && seeds+=("fuzz/seeds-fuzz_instrument_loader")
    echo "=== $name: $runs inputs"
    "$harness" -runs="$runs" -max_len=65536 "$corpus" "${seeds[@]}"
done
