#!/usr/bin/env bash
# CPU time of our server against the independent SyncML client for the same sync: 2,000
# contacts (default) go from SyncEvolution's client (se-client) to `syncml-host serve` over
# HTTP in a slow sync, then, with a fresh client paired by an unmeasured slow sync, from the
# server's folder to the client in a two-way sync. For each
# sync: user+sys seconds of the server process (/proc/<pid>/stat, all its threads) and of
# the client's sync run (rusage of the syncevolution process and its children), and the
# ratio; target: ours at most a fifth of theirs.
#   bench/interop/interop_cpu.sh [ITEMS]
# Each sync runs REPEAT times (default 3) from scratch; the table gives the medians.
# Environment: SE_CLIENT (default /work/shared/tools/syncevolution-peer/se-client),
# SYNCML_HOST (default build/release/tools/syncml-host/syncml-host), PROFILE (the server's
# profile; default: the server's own default, which serves standard clients), KEEP=1 keeps
# the scratch folder. Exit status: 0 when both syncs succeeded, 77 when
# syncevolution is not installed, 1 when a sync failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
items=${1:-2000}
repeat=${REPEAT:-3}
se_client=${SE_CLIENT:-/work/shared/tools/syncevolution-peer/se-client}
host=${SYNCML_HOST:-$root/build/release/tools/syncml-host/syncml-host}
profile=${PROFILE:-}

command -v syncevolution >/dev/null || { echo "interop_cpu: syncevolution is not installed; skipped" >&2; exit 77; }
[ -x "$se_client" ] || { echo "interop_cpu: no client at $se_client" >&2; exit 77; }
[ -x "$host" ] || { echo "interop_cpu: build $host first (cmake --build build/release --target syncml-host)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/syncml-interop-cpu-XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] && echo "interop_cpu: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
tag=interop_cpu
# shellcheck source=bench/interop/common.sh
. bench/interop/common.sh

# The syncevolution binary wrapped so that the sync run alone (not the configure steps of
# se-client) is timed: user and system seconds go to $CPU_FILE.
wrap_client() {
  local bin=$work/bin real
  real=$(command -v syncevolution)
  mkdir -p "$bin"
  cat > "$bin/syncevolution" <<WRAP
#!/usr/bin/env bash
for a in "\$@"; do
  case "\$a" in --run|--sync) exec /usr/bin/time -f "%U %S" -o "\$CPU_FILE" "$real" "\$@";; esac
done
exec "$real" "\$@"
WRAP
  chmod +x "$bin/syncevolution"
  echo "$bin"
}

# Runs the client once: $1 home, $2 folder, $3 mode ("" = two-way), $4 log; the sync run's
# user and system seconds go to $CPU_FILE. The client's exit status.
run_client() {
  local rc=0
  PATH="$bin:$PATH" "$se_client" --home "$1" --url "http://127.0.0.1:$port/" --dir "$2" \
    ${3:+--sync "$3"} --retry 30 >"$4" 2>&1 || rc=$?
  return $rc
}

# One measured sync: $1 name, $2 server data folder, $3 client folder, $4 client home, $5 mode
# of the measured sync, $6 mode of an unmeasured sync before it ("" for none). Only the
# measured sync counts, on both sides.
one_sync() {
  local name=$1 data=$2 dir=$3 home=$4 mode=$5 prime=$6 log=$work/$1-server.log rc=0
  start_server "$data" "$log" || return 1
  mkdir -p "$home"
  # se-client builds its libcurl shim on first use: build it now, outside the timing.
  gcc -shared -fPIC -O2 -o "$home/curl-callback-fix.so" "$(dirname "$se_client")/curl-callback-fix.c" -ldl
  if [ -n "$prime" ]; then
    CPU_FILE=$work/$name-prime.cpu run_client "$home" "$dir" "$prime" "$work/$name-prime.log" || rc=$?
  fi
  local before ours theirs
  before=$(proc_cpu "$server_pid")
  export CPU_FILE=$work/$name-client.cpu
  [ "$rc" -eq 0 ] && { run_client "$home" "$dir" "$mode" "$work/$name-client.log" || rc=$?; }
  ours=$(awk -v a="$(proc_cpu "$server_pid")" -v b="$before" 'BEGIN {printf "%.2f", a - b}')
  stop_server
  if [ "$rc" -ne 0 ] || [ ! -s "$CPU_FILE" ]; then
    echo "interop_cpu: $name: the client's sync failed (exit $rc); server log:" >&2
    cat "$log" >&2
    tail -n 20 "$work/$name-client.log" "$work/$name-prime.log" 2>/dev/null >&2
    return 1
  fi
  theirs=$(awk '{printf "%.2f", $1 + $2}' "$CPU_FILE")
  echo "$ours $theirs $(find "$dir" -type f | wc -l)" >>"$work/$name.results"
  grep -o 'result=[a-z]*.*messages=[^ ]*' "$log" | tail -n 1 | sed "s/^/  $name: server: /" >&2 || true
}

# The medians of a sync's repetitions as one table line.
report() {
  local name=$1
  [ -s "$work/$name.results" ] || return 1
  local ours files theirs
  ours=$(median "$work/$name.results" 1)
  files=$(median "$work/$name.results" 3)
  theirs=$(median "$work/$name.results" 2)
  awk -v n="$name" -v o="$ours" -v t="$theirs" -v f="$files" -v i="$items" -v r="$(wc -l <"$work/$name.results")" 'BEGIN {
    printf "%-16s %6d %8d %5d %12.2f %12.2f %8.3f %s\n", n, i, f, r, o, t, (t > 0 ? o / t : 0), (o * 5 <= t ? "ok" : "MISSED") }'
}

bin=$(wrap_client)
status=0
for r in $(seq 1 "$repeat"); do
  # Client -> server: the client's folder holds the items, the server's folder is empty.
  rm -rf "$work/to-server"
  make_cards "$work/to-server/client" "$items"
  mkdir -p "$work/to-server/data/contacts"
  one_sync client-to-server "$work/to-server/data" "$work/to-server/client" "$work/to-server/home" slow "" || status=1
  # Server -> client: the server's folder holds the items, a fresh client is empty. A first
  # slow sync (unmeasured) pairs them; the server's items go out in the two-way sync after it.
  rm -rf "$work/to-client"
  make_cards "$work/to-client/data/contacts" "$items"
  mkdir -p "$work/to-client/client"
  one_sync server-to-client "$work/to-client/data" "$work/to-client/client" "$work/to-client/home" "" slow || status=1
done
printf '%-16s %6s %8s %5s %12s %12s %8s\n' sync items files runs server_cpu_s client_cpu_s ratio
report client-to-server || status=1
report server-to-client || status=1
exit $status
