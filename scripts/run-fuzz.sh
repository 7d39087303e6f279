#!/usr/bin/env bash
# A bounded run of the library document fuzzer over a seed corpus that the model tests write.
# usage: run-fuzz.sh FUZZER ASAN_BUILD_DIR [RUNS]
set -euo pipefail
fuzzer=$1
build=$2
runs=${3:-50000}

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
ORVANTHE_FUZZ_CORPUS="$corpus" "$build/tests/orvanthe_tests_model" --gtest_filter='LibraryDocument.WritesFuzzSeedCorpus' >/dev/null
echo "fuzzing the library document reader: $(ls "$corpus" | wc -l) seeds, $runs runs"
"$fuzzer" -runs="$runs" -max_len=4096 -timeout=10 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
