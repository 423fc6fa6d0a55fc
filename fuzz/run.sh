#!/usr/bin/env bash
# Fuzzes the BMP decoder under AddressSanitizer and UndefinedBehaviorSanitizer
# for FUZZ_SECONDS seconds (60 by default), starting from the seeds in
# fuzz/corpus, which make_seeds (fuzz/make_seeds.cpp) writes. Exits non-zero
# when an input crashes; the input is kept in build-fuzz/crashes/ and replays
# with build-fuzz/dib_fuzzer FILE. Arguments are passed to the configuration
# of the fuzz preset.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-60}

cd "$root"
cmake --preset fuzz "$@" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p "$build/corpus" "$build/crashes"
"$build/dib_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/" "$build/corpus" "$root/fuzz/corpus"
