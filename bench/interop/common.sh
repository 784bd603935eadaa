# shellcheck shell=bash
# Helpers shared by the interop benchmarks (sourced, not run): the vCard fixtures, our
# server started and stopped, the CPU seconds of a process tree, and the median of a column.
# The sourcing script sets: tag (its name in messages), host (the syncml-host binary),
# work (its scratch folder), profile (serve's --profile, may be empty).

ticks=$(getconf CLK_TCK)

# A vCard 3.0 of about 400 bytes per item, one file each.
make_cards() {
  local dir=$1 n=$2
  mkdir -p "$dir"
  awk -v n="$n" -v dir="$dir" 'BEGIN {
    for (i = 0; i < n; i++) {
      f = sprintf("%s/card-%05d.vcf", dir, i)
      printf "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:interop-%05d\r\nN:Surname%d;Given%d;;;\r\nFN:Given%d Surname%d\r\n", i, i, i, i, i > f
      printf "TEL;TYPE=CELL:+49 170 %07d\r\nTEL;TYPE=WORK:+49 30 %07d\r\nEMAIL;TYPE=INTERNET:given%d.surname@example.com\r\n", 1000000 + i, 2000000 + i, i > f
      printf "ADR;TYPE=HOME:;;Street %d;Berlin;;10115;Germany\r\nORG:Example GmbH;Department %d\r\nTITLE:Engineer\r\n", i, i > f
      printf "NOTE:Note text for contact %d. Note text for contact %d. Note text for contact %d.\r\nEND:VCARD\r\n", i, i, i > f
      close(f)
    }
  }'
}

# Seconds of user+sys CPU of a running process (all threads).
proc_cpu() {
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / t }' "/proc/$1/stat"
}

# The pids of the process trees under the given pids (themselves included).
tree_pids() {
  local pids=" $* " more=1 p
  while [ "$more" = 1 ]; do
    more=0
    for p in $(ps -e -o pid=,ppid= | awk -v l="$pids" 'index(l, " " $2 " ") && !index(l, " " $1 " ") {print $1}'); do
      pids="$pids$p "; more=1
    done
  done
  echo "$pids"
}

# Seconds of user+sys CPU of the process trees under the given pids: every live process
# of a tree with its threads, plus what its ended and reaped children used.
tree_cpu() {
  local p
  for p in $(tree_pids "$@"); do cat "/proc/$p/stat" 2>/dev/null || true; done |
    awk -v t="$ticks" '{ sub(/^.*\) /, ""); s += $12 + $13 + $14 + $15 } END { printf "%.3f", s / t }'
}

# Starts `syncml-host serve` on a free port of 127.0.0.1 for the data folder $1, its
# output in $2; sets server_pid and port.
start_server() {
  local data=$1 log=$2 try
  : >"$log"  # there before the server's own redirection, which its process makes
  "$host" serve --data "$data" --port 0 --bind 127.0.0.1 ${profile:+--profile "$profile"} --timeout 120 2>"$log" &
  server_pid=$!
  for try in $(seq 1 100); do
    port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\)/.*|\1|p' "$log" | head -n 1)
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$tag: the server did not start:" >&2; cat "$log" >&2
  server_pid=
  return 1
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# The median of column $2 of the lines in file $1.
median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{v[NR] = $c} END {print v[int((NR + 1) / 2)]}'
}
