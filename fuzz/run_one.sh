#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time: run_one.sh <binary> <work corpus> <seed dir> <seconds>
set -u
bin=$1; corpus=$2; seeds=$3; secs=$4
mkdir -p "$corpus"
dirs=("$corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
exec "$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${dirs[@]}"
