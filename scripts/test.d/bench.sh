#!/usr/bin/env bash
# The benchmarks' smoke run: one short round of each (scripts/bench --quick), so they keep
# building and running. It checks only that every figure is produced; budgets are judged
# by the full run (scripts/bench), never on one short round on a loaded machine. It runs the
# programs of the dev build ./scripts/test has just made: a smoke run needs no second
# (release) build of its own.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
start=$SECONDS
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
if BENCH_BIN=build/dev ./scripts/bench --quick >"$out" 2>&1; then
  cat "$out"
  echo "bench --quick: $(grep -c 'not judged' "$out") figures produced ($((SECONDS - start)) s)"
else
  cat "$out"
  echo "bench --quick: FAILED, a figure is missing or a benchmark did not run ($((SECONDS - start)) s)"
  exit 1
fi
