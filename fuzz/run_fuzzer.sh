#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR SECONDS: fuzzes from the seeds for SECONDS seconds; fails on
# any crash, sanitizer report or time-out, leaving the input beside the fuzzer.
set -eu
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Not exec: the trap must still remove the scratch folder when the fuzzer is done.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$(dirname "$fuzzer")/" -print_final_stats=1 "$work" "$seeds"
