# How every benchmark states a result: the ratio beside its target, and plainly whether the
# target was met. Sourced by the run.sh scripts.

# report_ratio WHAT MEASURED FLOOR TARGET: prints "WHAT: ratio R (target T): met" or "MISSED";
# "WHAT: not measured" and no ratio when either side is not a positive number.
report_ratio() {
  awk -v what="$1" -v m="$2" -v f="$3" -v t="$4" 'BEGIN {
    if (!(m > 0 && f > 0)) { printf "%s: not measured\n", what; exit }
    r = m / f
    printf "%s: ratio %.2f (target %.2f): %s\n", what, r, t, (r <= t) ? "met" : "MISSED" }'
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# stop_program PID: ends a program, at once when it does not end on SIGTERM (a modal alert may
# hold it).
stop_program() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# start_local_server BUILD DIR: starts the local server on a free port, points trevlin at it
# (TREVLIN_API_BASE_URL) and sets server_pid.
start_local_server() {
  export TREVLIN_DEFAULT_API_TOKEN=bench-default-token
  "$1/devserver/trevlin-devserver" --port 0 > "$2/server.out" 2>/dev/null &
  server_pid=$!
  for _ in $(seq 200); do grep -q '^http' "$2/server.out" 2>/dev/null && break; sleep 0.05; done
  local base
  base=$(grep -m1 '^http' "$2/server.out")
  export TREVLIN_API_BASE_URL=${base%/}/api/v3/
}

# use_temporary_home: a home of the benchmark's own (removed at exit) with a private runtime
# folder, on the offscreen platform; sets tmp.
use_temporary_home() {
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
  export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config XDG_DATA_HOME=$tmp/.local/share
  export XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=offscreen
}
