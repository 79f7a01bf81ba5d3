#!/usr/bin/env bash
# A bounded libFuzzer run of the catalog gate (verifyCatalog + Catalog::fromJson), built
# with clang in its own tree. Skipped when clang is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${ORVIK_FUZZ_SECONDS:-20}"
if ! command -v clang++ >/dev/null; then
  echo "catalog fuzz: skipped (no clang++)"
  exit 0
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVIK_DEV=ON -DORVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz --target catalog_fuzz -j 4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/catalog/* "$work/"
if ./build/fuzz/catalog_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
     "$work" >"$work/log" 2>&1; then
  echo "catalog fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log" || echo 'done'), no failure"
else
  tail -n 40 "$work/log"
  echo "catalog fuzz: FAILED"
  exit 1
fi
