#!/usr/bin/env bash
# Bounded libFuzzer runs of every parser of outside input (tests/fuzz/<name>_fuzz.cpp, seeds
# in tests/fuzz/corpus/<name>/), built with clang in their own tree, one after the other.
# ORVIK_FUZZ_SECONDS is the time of each target (default 10: about 50 s in all). A single
# input that takes over 5 s counts as a hang. Skipped when clang is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
seconds="${ORVIK_FUZZ_SECONDS:-10}"
targets=(catalog status admin loopback owner_login)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: skipped (no clang++)"
  exit 0
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVIK_DEV=ON -DORVIK_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "${targets[@]/%/_fuzz}" -j 4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for name in "${targets[@]}"; do
  mkdir "$work/$name"
  cp "tests/fuzz/corpus/$name/"* "$work/$name/"
  if "./build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=5 -max_len=4096 -print_final_stats=1 \
       "$work/$name" >"$work/$name.log" 2>&1; then
    echo "$name fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$name.log" || echo 'done'), no failure"
  else
    tail -n 40 "$work/$name.log"
    echo "$name fuzz: FAILED"
    status=1
  fi
done
exit "$status"
