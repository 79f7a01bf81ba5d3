#!/usr/bin/env bash
# Download benchmark: downloadVerified vs `curl -s URL | sha256sum`, same server, same run.
#   bench/download/run.sh [SIZE_MIB] [ROUNDS]      (defaults: 512 MiB, 5 rounds, best of each)
# Builds the release preset targets it needs; the server runs on 127.0.0.1 only.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
size_mib="${1:-512}"
rounds="${2:-5}"
# Release build: the figures are for the code users run (scripts/bench passes its own).
preset="${BENCH_PRESET:-release}"
if [ -n "${BENCH_BIN:-}" ]; then
  bin="$BENCH_BIN"
else
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target bench_file_server bench_download -j 4 >/dev/null
  bin="build/$preset"
fi
work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/ready"
"$bin/bench_file_server" "$size_mib" "$work/ca.pem" >"$work/ready" </dev/null &
server_pid=$!
read -r word port size sha <"$work/ready"
[[ "$word" == ready ]] || { echo "server did not start"; exit 1; }
url="https://localhost:$port/file.bin"

best_curl=""
best_hub=""
peak_growth=0
for ((i = 1; i <= rounds; i++)); do
  # Wall time, and the CPU time of both processes of the pipeline.
  TIMEFORMAT='%R %U %S'
  { time (curl -s --cacert "$work/ca.pem" "$url" | sha256sum | cut -d' ' -f1 >"$work/digest"); } 2>"$work/time"
  [[ "$(cat "$work/digest")" == "$sha" ]] || { echo "curl pipeline: wrong digest"; exit 1; }
  read -r t_curl u_curl s_curl <"$work/time"
  c_curl=$(echo "$u_curl + $s_curl" | bc -l)

  out=$("$bin/bench_download" "$url" "$size" "$sha" "$work/ca.pem" "$work/data")
  t_hub=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$out")
  c_hub=$(sed -E 's/.*cpu=([0-9.]+).*/\1/' <<<"$out")
  before=$(sed -E 's/.*rss_before_kib=([0-9]+).*/\1/' <<<"$out")
  peak=$(sed -E 's/.*rss_peak_kib=([0-9]+).*/\1/' <<<"$out")
  growth=$((peak - before))
  (( growth > peak_growth )) && peak_growth=$growth
  printf 'round %d: curl|sha256sum %.2f s (CPU %.2f s), downloadVerified %.2f s (CPU %.2f s), RSS %d KiB -> %d KiB\n' \
    "$i" "$t_curl" "$c_curl" "$t_hub" "$c_hub" "$before" "$peak"
  if [[ -z "${best_ccurl:-}" ]] || (( $(echo "$c_curl < $best_ccurl" | bc -l) )); then best_ccurl=$c_curl; fi
  if [[ -z "${best_chub:-}" ]] || (( $(echo "$c_hub < $best_chub" | bc -l) )); then best_chub=$c_hub; fi
  if [[ -z "$best_curl" ]] || (( $(echo "$t_curl < $best_curl" | bc -l) )); then best_curl=$t_curl; fi
  if [[ -z "$best_hub" ]] || (( $(echo "$t_hub < $best_hub" | bc -l) )); then best_hub=$t_hub; fi
done

# The hashes alone, for the record: the digest is the ceiling of both pipelines.
start=$(date +%s.%N)
head -c "$size" /dev/zero | sha256sum >/dev/null
end=$(date +%s.%N)
t_sum=$(echo "$end - $start" | bc -l)
t_qt=$("$bin/bench_download" --hash-only "$size" | sed -E 's/seconds=//')

mib=$(echo "$size / 1048576" | bc -l)
printf 'SHA-256 alone: sha256sum %.0f MiB/s, the hub'"'"'s %.0f MiB/s\n' \
  "$(echo "$mib / $t_sum" | bc -l)" "$(echo "$mib / $t_qt" | bc -l)"
printf 'curl|sha256sum: %.0f MiB/s\n' "$(echo "$mib / $best_curl" | bc -l)"
printf 'downloadVerified: %.0f MiB/s\n' "$(echo "$mib / $best_hub" | bc -l)"
printf 'throughput ratio (downloadVerified / curl pipeline): %.2f (goal >= 0.90)\n' "$(echo "$best_curl / $best_hub" | bc -l)"
printf 'CPU seconds per run (least of the rounds): curl|sha256sum %.2f, downloadVerified %.2f\n' "$best_ccurl" "$best_chub"
printf 'peak RSS growth during the download: %.1f MiB (goal < 16 MiB)\n' "$(echo "$peak_growth / 1024" | bc -l)"
# One machine-readable line for scripts/bench: the best round of each side.
printf 'RESULT curl_s=%s hub_s=%s curl_cpu=%s hub_cpu=%s rss_growth_kib=%d\n' "$best_curl" "$best_hub" "$best_ccurl" "$best_chub" "$peak_growth"
