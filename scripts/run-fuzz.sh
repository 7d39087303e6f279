#!/usr/bin/env bash
# A bounded run of a fuzzer over a seed corpus that a test of the ASan build writes.
# usage: run-fuzz.sh FUZZER ASAN_BUILD_DIR [RUNS [SEED_AREA:SEED_TEST [MAX_LEN]]]
# (by default the library document fuzzer's seeds: model:LibraryDocument.WritesFuzzSeedCorpus)
set -euo pipefail
fuzzer=$1
build=$2
runs=${3:-50000}
seeds=${4:-model:LibraryDocument.WritesFuzzSeedCorpus}
max_len=${5:-4096}

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
ORVANTHE_FUZZ_CORPUS="$corpus" "$build/tests/orvanthe_tests_${seeds%%:*}" --gtest_filter="${seeds#*:}" >/dev/null
echo "fuzzing $(basename "$fuzzer"): $(ls "$corpus" | wc -l) seeds, $runs runs"
"$fuzzer" -runs="$runs" -max_len="$max_len" -timeout=10 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
