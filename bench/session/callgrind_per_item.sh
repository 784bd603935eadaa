#!/usr/bin/env bash
# Instructions (callgrind Ir) per item of one whole session with the simulated phone, at two
# sizes, counted inside the session alone (setup excluded): flat per-item cost means the two
# figures agree. Also splits off what the simulated phone itself executed (its transport
# callbacks), so the agent's own share shows.
#   bench/session/callgrind_per_item.sh [pc2phone|phone2pc|both] [SMALL] [LARGE]
# Defaults: both directions, 1,000 and 10,000 items. Needs valgrind and a release build of
# session_run (build/release, or $SESSION_RUN).
set -euo pipefail
cd "$(dirname "$0")/../.."
run=${SESSION_RUN:-build/release/bench/session/session_run}
which=${1:-both}; small=${2:-1000}; large=${3:-10000}
command -v valgrind >/dev/null || { echo "callgrind_per_item: valgrind is not installed" >&2; exit 2; }
[ -x "$run" ] || { echo "callgrind_per_item: build $run first (cmake --build build/release --target session_run)" >&2; exit 2; }
case "$which" in both) directions="pc2phone phone2pc";; pc2phone|phone2pc) directions=$which;;
  *) echo "callgrind_per_item: unknown direction $which" >&2; exit 2;; esac
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# Prints "total phone" Ir of one session of $2 items in direction $1.
measure() {
  local out="$work/$1-$2.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*MeasuredSession*' \
    "$run" "$1" "$2" >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
  local total phone
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
  # Inclusive cost of the phone's transport callbacks: everything the simulated phone ran.
  phone=$(callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null |
    awk '/SimulatedPhone::(Send|Receive)\(/ {gsub(",", "", $1); sum += $1} END {printf "%.0f\n", sum}')
  echo "$total $phone"
}

printf '%-9s %8s %14s %12s %12s %12s\n' direction items Ir Ir/item agent/item phone/item
for d in $directions; do
  declare -A agentPer=()
  for n in "$small" "$large"; do
    read -r total phone < <(measure "$d" "$n")
    agentPer[$n]=$(( (total - phone) / n ))
    printf '%-9s %8d %14d %12d %12d %12d\n' "$d" "$n" "$total" $((total / n)) $(( (total - phone) / n )) $((phone / n))
  done
  awk -v a="${agentPer[$small]}" -v b="${agentPer[$large]}" -v d="$d" -v s="$small" -v l="$large" \
    'BEGIN {printf "%s: agent Ir per item at %d / at %d = %.2f (1.00 is flat)\n", d, l, s, b / a}'
  unset agentPer
done
