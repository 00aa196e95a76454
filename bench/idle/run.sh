#!/usr/bin/env bash
# Resident memory and threads of trevlin at idle, signed in with protection on (its window
# shown, no web page opened), beside a minimal Qt Widgets program with a window and a tray
# icon, several runs each, side by side, both on the offscreen platform and under a virtual X
# display. Prints the medians and each ratio of resident memory (RSS) beside its target
# (offscreen: 1.3; virtual X display: 1.5). For information: the ratio beside the same minimal
# program showing one line of text (which loads the fonts and text shaping that any window with
# text needs), and beside it after one request to the local server (which loads the network
# stack that the status sync at every start needs); each program's proportional (PSS) and
# private memory beside its RSS, and trevlin's ratios of those (both depend on what else runs:
# a library's pages count as shared only while another process maps them); and whether the web
# engine was mapped into trevlin (it must not be). Runs in a private D-Bus session with an
# unlocked Secret Service, against the local server.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
if [ -z "${IDLE_BENCH_IN_SESSION:-}" ]; then
  export IDLE_BENCH_IN_SESSION=1
  exec dbus-run-session -- bash -c 'printf bench-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$1"' "$0" "$build"
fi
runs=${RUNS:-5}
settle=${SETTLE:-4}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../report/report.sh"
export QT_PLUGIN_PATH=$build/bench/plugins QT_QPA_GENERIC_PLUGINS=idleprobe

tmp=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
start_local_server "$build" "$tmp"

# measure HOME PREFERENCES PROGRAM...: runs a program in a home of its own until its first idle
# turn with a window shown, lets it settle, and prints "<RSS KiB> <threads> <engine> <PSS KiB>
# <private KiB>" (engine: 1 when libQt6WebEngineCore is mapped; PSS: the proportional set size,
# each shared page divided among the processes that map it; private: the pages no other process
# maps, clean and dirty).
measure() {
  local home=$1 preferences=$2; shift 2
  mkdir -p "$home/.config" "$home/runtime" && chmod 700 "$home/runtime"
  [ -n "$preferences" ] && printf '%s' "$preferences" > "$home/.config/com.mac.trevlin.json"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime IDLE_PROBE_FILE=$home/probe \
    "$@" > "$home/out" 2>&1 &
  local pid=$!
  until grep -q "^idle" "$home/probe" 2>/dev/null; do
    if ! kill -0 $pid 2>/dev/null; then echo "$1 ended before its first idle turn" >&2; exit 1; fi
    sleep 0.01
  done
  sleep "$settle"
  local rss threads engine=0 pss private
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  threads=$(awk '/Threads/ {print $2}' /proc/$pid/status)
  if grep -q libQt6WebEngineCore /proc/$pid/maps; then engine=1; fi
  pss=$(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup)
  private=$(awk '/^Private_(Clean|Dirty):/ {kib += $2} END {print kib}' /proc/$pid/smaps_rollup)
  stop_program $pid
  echo "$rss $threads $engine $pss $private"
}

# side PLATFORM TARGET: both programs on one platform, then their report.
side() {
  local platform=$1 target=$2
  : > "$tmp/app"; : > "$tmp/min"; : > "$tmp/text"; : > "$tmp/request"
  for i in $(seq "$runs"); do
    measure "$tmp/app.$platform.$i" '{"isLogin": true, "dnsLastStatus": true}' \
      "$build/src/trevlin" >> "$tmp/app"
    measure "$tmp/min.$platform.$i" "" "$build/bench/idle/bench_minimal_tray" >> "$tmp/min"
    measure "$tmp/text.$platform.$i" "" "$build/bench/idle/bench_minimal_tray" --text >> "$tmp/text"
    measure "$tmp/request.$platform.$i" "" "$build/bench/idle/bench_minimal_tray_request" \
      --text >> "$tmp/request"
  done
  local app_m min_m app_t min_t engine_runs
  app_m=$(cut -d' ' -f1 "$tmp/app" | median); min_m=$(cut -d' ' -f1 "$tmp/min" | median)
  app_t=$(cut -d' ' -f2 "$tmp/app" | median); min_t=$(cut -d' ' -f2 "$tmp/min" | median)
  engine_runs=$(awk '$3 == 1' "$tmp/app" | wc -l)
  printf '%s: idle resident memory trevlin %d KiB (%d threads), minimal with tray icon %d KiB (%d threads)\n' \
    "$platform" "$app_m" "$app_t" "$min_m" "$min_t"
  report_ratio "$platform idle memory" "$app_m" "$min_m" "$target"
  local text_m
  text_m=$(cut -d' ' -f1 "$tmp/text" | median)
  printf '%s: beside the minimal program showing one line of text, %d KiB: ratio %.2f (for information)\n' \
    "$platform" "$text_m" "$(awk -v a="$app_m" -v t="$text_m" 'BEGIN {print a / t}')"
  local request_m
  request_m=$(cut -d' ' -f1 "$tmp/request" | median)
  printf '%s: the minimal program with one line of text after one request to the local server, %d KiB, is %.2f of the minimal program; beside it trevlin is %.2f (for information)\n' \
    "$platform" "$request_m" "$(awk -v r="$request_m" -v m="$min_m" 'BEGIN {print r / m}')" \
    "$(awk -v a="$app_m" -v r="$request_m" 'BEGIN {print a / r}')"
  # Resident, proportional and private memory of each program, side by side.
  printf '%s: memory at idle in KiB (RSS, PSS, private; PSS and private count a library'"'"'s pages as shared only while another process maps them):\n' "$platform"
  local name file label
  for name in app min text request; do
    file=$tmp/$name
    case $name in
      app) label=trevlin ;;
      min) label="minimal with tray icon" ;;
      text) label="minimal showing one line of text" ;;
      request) label="the same after one request to the local server" ;;
    esac
    printf '  %-48s %8d %8d %8d\n' "$label" "$(cut -d' ' -f1 "$file" | median)" \
      "$(cut -d' ' -f4 "$file" | median)" "$(cut -d' ' -f5 "$file" | median)"
  done
  local app_p min_p app_x min_x
  app_p=$(cut -d' ' -f4 "$tmp/app" | median); min_p=$(cut -d' ' -f4 "$tmp/min" | median)
  app_x=$(cut -d' ' -f5 "$tmp/app" | median); min_x=$(cut -d' ' -f5 "$tmp/min" | median)
  printf '%s: trevlin beside the minimal program with tray icon: PSS ratio %.2f, private ratio %.2f (for information)\n' \
    "$platform" "$(awk -v a="$app_p" -v m="$min_p" 'BEGIN {print a / m}')" \
    "$(awk -v a="$app_x" -v m="$min_x" 'BEGIN {print a / m}')"
  echo "$platform: web engine mapped in trevlin at idle: $engine_runs of $runs runs"
}

if [ "${1:-}" = "--xvfb-side" ] || [ -n "${IDLE_BENCH_XVFB:-}" ]; then
  QT_QPA_PLATFORM=xcb side "virtual X display" 1.5
  exit 0
fi
QT_QPA_PLATFORM=offscreen side offscreen 1.3
IDLE_BENCH_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build"
