#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time on a scratch copy of its
# committed corpus, so that fuzzing never writes into the source tree.
#
#   run_fuzzer.sh FUZZER CORPUS SCRATCH [libFuzzer flags...]
#
# FUZZ_SECONDS (default 60) bounds the run. New inputs go to SCRATCH/corpus,
# a crashing input to SCRATCH/artifacts; copy one into CORPUS to keep it.
set -euo pipefail
fuzzer=$1
corpus=$2
scratch=$3
shift 3

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp "$corpus"/* "$scratch/corpus/"
exec "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" "$@" "$scratch/corpus"
