#!/usr/bin/env bash
# CPU time of our server against SyncEvolution's own SyncML server, both synced by the same
# SyncEvolution client (se-client) with the same contacts: for each size (default 2,000 and
# 10,000), a slow sync of the client's contacts into an empty server, then a two-way sync of
# 10 contacts changed on the client. For each sync: user+sys seconds of each server's whole
# process tree (ours: `syncml-host serve`; theirs: syncevo-http-server, the
# syncevo-dbus-server it talks to with its helper processes, and their private D-Bus
# daemon), per synced item, and the ratio ours/theirs; target: ours at most 1/20 of theirs.
#   bench/interop/peer_server.sh [ITEMS...]
# Each sync runs REPEAT times (default 3) from scratch, both servers in turn; the table
# gives the medians. The peer server listens on every address, so the whole run happens in
# a network namespace of its own with only loopback (unshare -n; needs root).
# Environment: SE_CLIENT (default /work/shared/tools/syncevolution-peer/se-client),
# SYNCML_HOST (default build/release/tools/syncml-host/syncml-host), PEER_SETTING (lean,
# the default: dumpData=0 printChanges=0 and --quiet; or defaults), KEEP=1 keeps the
# scratch folder. Exit status: 0 when every sync succeeded, 77 when the peer server or
# what it needs is not installed, 1 when a sync failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
tag=peer_server
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 10000)
repeat=${REPEAT:-3}
changes=10
setting=${PEER_SETTING:-lean}
se_client=${SE_CLIENT:-/work/shared/tools/syncevolution-peer/se-client}
host=${SYNCML_HOST:-$root/build/release/tools/syncml-host/syncml-host}
profile=
python=/usr/bin/python3
peer=/usr/bin/syncevo-http-server

skip() { echo "$tag: $1; skipped" >&2; exit 77; }
command -v syncevolution >/dev/null || skip "syncevolution is not installed"
[ -f "$peer" ] || skip "syncevolution-http is not installed"
command -v dbus-daemon >/dev/null || skip "dbus is not installed"
"$python" -c 'import dbus, twisted' 2>/dev/null || skip "python3-dbus or python3-twisted is not installed"
[ -x "$se_client" ] || skip "no client at $se_client"
[ -x "$host" ] || { echo "$tag: build $host first (cmake --build build/release --target syncml-host)" >&2; exit 2; }

# Everything below runs in a network namespace with only loopback.
if [ "${PEER_SERVER_NETNS:-}" != 1 ]; then
  if ! command -v unshare >/dev/null || ! unshare -n true 2>/dev/null; then skip "cannot make a network namespace (unshare -n)"; fi
  PEER_SERVER_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up

work=$(mktemp -d "${TMPDIR:-/tmp}/syncml-peer-server-XXXXXX")
server_pid='' http_pid='' bus_pid='' daemon_pid=''
stop_peer() {
  if [ -n "$http_pid" ]; then kill "$http_pid" 2>/dev/null; wait "$http_pid" 2>/dev/null || true; fi
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
  if [ -n "$daemon_pid" ]; then kill "$daemon_pid" 2>/dev/null || true; fi
  http_pid='' bus_pid='' daemon_pid=''
}
cleanup() {
  [ -n "$server_pid" ] && stop_server
  stop_peer
  [ "${KEEP:-0}" = 1 ] && echo "$tag: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=bench/interop/common.sh
. bench/interop/common.sh

device="peer-server-bench-client"
lean=()
[ "$setting" = lean ] && lean=(dumpData=0 printChanges=0)

# Runs $@ with HOME and the XDG folders in $home.
in_home() {
  local h=$1; shift
  HOME=$h XDG_CONFIG_HOME=$h/.config XDG_DATA_HOME=$h/.local/share XDG_CACHE_HOME=$h/.cache "$@"
}

# A client home of se-client whose device id is known, so that the peer server can be
# configured for it: $1 home, $2 folder, $3 url.
make_client() {
  mkdir -p "$1"
  in_home "$1" env -u DBUS_SESSION_BUS_ADDRESS syncevolution --configure --template SyncEvolution keyring=no \
    "deviceId=$device" "syncURL=$3" backend=file "database=file://$2" databaseFormat=text/vcard uri=contacts \
    peer addressbook >/dev/null 2>&1
  # se-client builds its libcurl shim on first use: build it now, outside the timing.
  gcc -shared -fPIC -O2 -o "$1/curl-callback-fix.so" "$(dirname "$se_client")/curl-callback-fix.c" -ldl
}

# Starts SyncEvolution's server for the data folder $1 with its home in $2: a private D-Bus
# session bus, syncevo-dbus-server started on it (so that its pid is known), and
# syncevo-http-server on a port of 127.0.0.1; sets port and peer_pids.
start_peer() {
  local data=$1 home=$2 log=$3 address try
  mkdir -p "$home" "$data"
  in_home "$home" syncevolution --daemon=no --configure --template SyncEvolution_Client keyring=no username= \
    password= "remoteDeviceId=$device" backend=file "database=file://$data" databaseFormat=text/vcard uri=contacts \
    "${lean[@]}" client@server contacts >/dev/null 2>&1
  { read -r address; read -r bus_pid; } < <(in_home "$home" dbus-daemon --session --print-address --fork --print-pid)
  export DBUS_SESSION_BUS_ADDRESS=$address
  in_home "$home" dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.StartServiceByName string:org.syncevolution uint32:0 >/dev/null
  daemon_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.syncevolution | awk '{print $2}')
  port=$((20000 + RANDOM % 20000))
  in_home "$home" "$python" "$peer" ${lean:+--quiet} "http://127.0.0.1:$port/syncevolution" >"$log" 2>&1 &
  http_pid=$!
  for try in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && { peer_pids="$http_pid $daemon_pid $bus_pid"; return 0; }
    kill -0 "$http_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$tag: the peer server did not start:" >&2; cat "$log" >&2
  return 1
}

# One client sync of folder $2 with home $1 to url $3 in mode $4 ("" = two-way), log $5.
# Checks in the client's summary that the server took $6 new and $7 changed items.
client_sync() {
  local rc=0 row
  env -u DBUS_SESSION_BUS_ADDRESS "$se_client" --home "$1" --url "$3" --dir "$2" --uri contacts \
    ${4:+--sync "$4"} --retry 600 >"$5" 2>&1 || rc=$?
  row=$(grep -m1 '^| *addressbook |' "$5" | tr -d '|' || true)
  if [ "$rc" -ne 0 ] || [ "$(awk '{print $6, $7}' <<<"$row")" != "$6 $7" ]; then
    echo "$tag: the client's sync failed (exit $rc; remote new/changed: $(awk '{print $6, $7}' <<<"$row"), wanted $6 $7):" >&2
    tail -n 30 "$5" >&2
    return 1
  fi
}

# How many threads of the process trees under the pids wait on the disk (state D).
tree_in_disk_wait() {
  local p
  for p in $(tree_pids "$@"); do cat /proc/"$p"/task/*/stat 2>/dev/null || true; done |
    awk '{ sub(/^.*\) /, "") } $1 == "D"' | wc -l
}

# The CPU seconds of the process trees under the pids once they are idle: a server may go
# on working after its last answer (writing what it received), which belongs to the sync
# just run. Idle: no CPU used for half a second and no thread waiting on the disk (a flush
# of many files takes a while and little CPU); at most a minute is waited.
settled_cpu() {
  local a b _
  b=$(tree_cpu "$@")
  for _ in $(seq 1 120); do
    sleep 0.5
    a=$b
    b=$(tree_cpu "$@")
    [ "$a" = "$b" ] && [ "$(tree_in_disk_wait "$@")" = 0 ] && break
  done
  echo "$b"
}

# Changes the NOTE of the first $2 cards of folder $1.
change_cards() {
  local i f
  sleep 1.1  # a new modification time, whatever the file system's tick
  for i in $(seq 0 $(($2 - 1))); do
    f=$(printf '%s/card-%05d.vcf' "$1" "$i")
    sed -i 's/^NOTE:Note text/NOTE:Changed note text/' "$f"
  done
}

# One run of both syncs against one server: $1 server (ours|theirs), $2 items, $3 run.
# Appends "<slow seconds> <incremental seconds>" to $work/<server>-<items>.results.
measure() {
  local who=$1 n=$2 dir=$work/$1-$2-$3 url pids before slow inc
  mkdir -p "$dir"
  make_cards "$dir/client" "$n"
  if [ "$who" = ours ]; then
    mkdir -p "$dir/data/contacts"
    start_server "$dir/data" "$dir/server.log" || return 1
    url="http://127.0.0.1:$port/"
    pids=$server_pid
  else
    start_peer "$dir/data" "$dir/server-home" "$dir/server.log" || return 1
    url="http://127.0.0.1:$port/syncevolution"
    pids=$peer_pids
  fi
  make_client "$dir/home" "$dir/client" "$url"
  local rc=0
  before=$(settled_cpu $pids)
  client_sync "$dir/home" "$dir/client" "$url" slow "$dir/slow.log" "$n" 0 || rc=1
  slow=$(awk -v a="$(settled_cpu $pids)" -v b="$before" 'BEGIN {printf "%.3f", a - b}')
  if [ "$rc" = 0 ]; then
    change_cards "$dir/client" "$changes"
    before=$(tree_cpu $pids)
    client_sync "$dir/home" "$dir/client" "$url" "" "$dir/incremental.log" 0 "$changes" || rc=1
    inc=$(awk -v a="$(settled_cpu $pids)" -v b="$before" 'BEGIN {printf "%.3f", a - b}')
  fi
  if [ "$who" = ours ]; then stop_server; else stop_peer; fi
  [ "$rc" = 0 ] || { tail -n 20 "$dir/server.log" >&2; return 1; }
  echo "$slow $inc" >>"$work/$who-$n.results"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$dir"
}

status=0
for n in "${sizes[@]}"; do
  for r in $(seq 1 "$repeat"); do
    measure ours "$n" "$r" || status=1
    measure theirs "$n" "$r" || status=1
  done
done

echo "peer server setting: $setting; medians of $repeat runs; CPU of each server's process tree"
printf '%-12s %6s %11s %13s %13s %13s %13s %8s\n' sync items synced ours_s theirs_s ours_ms/item theirs_ms/item ratio
for n in "${sizes[@]}"; do
  for col in 1 2; do
    [ -s "$work/ours-$n.results" ] && [ -s "$work/theirs-$n.results" ] || { status=1; continue; }
    if [ "$col" = 1 ]; then name=slow synced=$n; else name=incremental synced=$changes; fi
    awk -v s="$name" -v n="$n" -v k="$synced" -v o="$(median "$work/ours-$n.results" "$col")" \
      -v t="$(median "$work/theirs-$n.results" "$col")" 'BEGIN {
      printf "%-12s %6d %11d %13.3f %13.3f %13.3f %13.3f %8.3f %s\n", s, n, k, o, t, 1000 * o / k, 1000 * t / k,
        (t > 0 ? o / t : 0), (o * 20 <= t ? "ok" : "MISSED") }'
  done
done
exit $status
