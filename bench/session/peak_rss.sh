#!/usr/bin/env bash
# Peak RSS of one whole session with the simulated phone, one process per run: by the number
# of items (it must grow with the items held, about linearly) and, at 10,000 items, by the
# phone's message size (the number of messages changes 16-fold; the peak must not follow it).
#   bench/session/peak_rss.sh [SIZES...]     default sizes: 1000 10000 100000
# The process holds both sides' items (store and phone), the phone's log of every message
# and the agent; the columns come from session_run (ru_maxrss of its own process).
set -euo pipefail
cd "$(dirname "$0")/../.."
run=${SESSION_RUN:-build/release/bench/session/session_run}
[ -x "$run" ] || { echo "peak_rss: build $run first (cmake --build build/release --target session_run)" >&2; exit 2; }
sizes=("$@"); [ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

printf '%-9s %8s %8s %9s %10s %11s\n' direction items msgsize messages maxrss_kb kb_per_item
for d in pc2phone phone2pc; do
  for n in "${sizes[@]}"; do
    read -r _ items messages _ _ rss < <("$run" "$d" "$n")
    awk -v d="$d" -v n="$items" -v m="$messages" -v r="$rss" \
      'BEGIN {printf "%-9s %8d %8d %9d %10d %11.2f\n", d, n, 16384, m, r, r / n}'
  done
  for size in 4096 65536; do
    read -r _ items messages _ _ rss < <("$run" "$d" 10000 "$size")
    awk -v d="$d" -v n="$items" -v s="$size" -v m="$messages" -v r="$rss" \
      'BEGIN {printf "%-9s %8d %8d %9d %10d %11.2f\n", d, n, s, m, r, r / n}'
  done
done
