#!/usr/bin/env bash
# Builds the benchmarks with every peer that is installed (installing Benchmarks/peer-packages.txt
# first when run as root), runs every program whose runs are named Case/Threads/Contender, and
# prints each case's Pixmill rate over memcpy's and over the fastest peer's in the same run.
#
#   bash Benchmarks/run-peers.sh [FILTER]      FILTER: a Google Benchmark regex over run names
#   PIXMILL_REPETITIONS=5 (default), PIXMILL_JOBS=6 (build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

source Benchmarks/install-peers.sh

cmake --preset bench > /dev/null
# Only the benchmark programs and what they link: the table needs nothing else.
Targets=$(cmake --build --preset bench --target help | sed -n 's/^\.\.\. \([A-Za-z]*Benchmark\)$/\1/p')
# shellcheck disable=SC2086
cmake --build --preset bench -j"${PIXMILL_JOBS:-6}" --target $Targets > /dev/null

Results=$(mktemp -d)
trap 'rm -rf "$Results"' EXIT
echo "load before: $(uptime)"
for Program in build/bench/Benchmarks/*Benchmark; do
  "$Program" --benchmark_list_tests=true 2> /dev/null | grep '/memcpy/' > /dev/null || continue
  "$Program" --benchmark_filter="${1:-.}" --benchmark_repetitions="${PIXMILL_REPETITIONS:-5}" \
    --benchmark_out="$Results/$(basename "$Program").json" --benchmark_out_format=json \
    > /dev/null 2> "$Results/$(basename "$Program").log" || { cat "$Results/$(basename "$Program").log"; exit 1; }
done
echo "load after:  $(uptime)"
python3 Benchmarks/peer-table.py "$Results"/*.json
