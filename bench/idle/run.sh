#!/usr/bin/env bash
# Resident memory of trevlin at idle (launched, its window shown, no web page opened) beside a
# minimal Qt Widgets program with a window and a tray icon, side by side, several runs each, on
# the offscreen platform (QT_QPA_PLATFORM overrides). Prints the medians and the ratio (target:
# trevlin within 1.3 times), and whether the web engine was mapped into trevlin (it must not be).
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
runs=${RUNS:-5}
settle=${SETTLE:-4}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs a program until its marker line appears, lets it settle, and prints "<RSS KiB> <engine>"
# (engine: 1 when libQt6WebEngineCore is mapped).
measure() {
  local marker=$1; shift
  local home=$tmp/home.$RANDOM
  mkdir -p "$home"
  local pid
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache "$@" > "$tmp/out" 2>/dev/null &
  pid=$!
  until grep -q "$marker" "$tmp/out" 2>/dev/null; do
    if ! kill -0 $pid 2>/dev/null; then echo "$1 ended before \"$marker\"" >&2; exit 1; fi
    sleep 0.01
  done
  sleep "$settle"
  local rss engine=0
  rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
  if grep -q libQt6WebEngineCore /proc/$pid/maps; then engine=1; fi
  kill -TERM $pid; wait $pid 2>/dev/null || true
  echo "$rss $engine"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$tmp/app"; : > "$tmp/min"
for _ in $(seq "$runs"); do
  measure "No user" "$build/src/trevlin" >> "$tmp/app"
  measure "shown" "$build/bench/idle/bench_minimal_tray" >> "$tmp/min"
done
app_m=$(cut -d' ' -f1 "$tmp/app" | median)
min_m=$(cut -d' ' -f1 "$tmp/min" | median)
engine_runs=$(awk '$2 == 1' "$tmp/app" | wc -l)
awk -v am="$app_m" -v mm="$min_m" 'BEGIN {
  printf "idle resident memory: trevlin %d KiB, minimal with tray icon %d KiB, ", am, mm
  printf "ratio %.2f (target 1.30)\n", am / mm }'
echo "web engine mapped in trevlin at idle: $engine_runs of $runs runs"
