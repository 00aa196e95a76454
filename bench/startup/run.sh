#!/usr/bin/env bash
# Start-up time (to the first window shown) and peak memory of trevlin beside a minimal Qt
# Widgets program, side by side, several runs each, on the offscreen platform. Prints the
# medians and the ratios (target: trevlin within 1.5 times on both). trevlin's first window is
# counted as shown when its launch screen has loaded (it prints the documents folder then, as
# the window goes on screen); the minimal program prints once its window is shown.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
runs=${RUNS:-7}
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs a program until its marker line appears; prints "<seconds> <peak KiB>".
measure() {
  local marker=$1; shift
  local home=$tmp/home.$RANDOM
  mkdir -p "$home"
  local start end pid
  start=$(date +%s.%N)
  HOME=$home XDG_CONFIG_HOME=$home/.config "$@" > "$tmp/out" 2>/dev/null &
  pid=$!
  until grep -q "$marker" "$tmp/out" 2>/dev/null; do sleep 0.005; done
  end=$(date +%s.%N)
  sleep 0.3
  local peak
  peak=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
  kill -TERM $pid; wait $pid 2>/dev/null || true
  awk -v s="$start" -v e="$end" -v p="$peak" 'BEGIN {printf "%f %d\n", e - s, p}'
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$tmp/app"; : > "$tmp/min"
for _ in $(seq "$runs"); do
  measure "file://" "$build/src/trevlin" >> "$tmp/app"
  measure "shown" "$build/bench/startup/bench_minimal_window" >> "$tmp/min"
done
app_t=$(cut -d' ' -f1 "$tmp/app" | median); app_m=$(cut -d' ' -f2 "$tmp/app" | median)
min_t=$(cut -d' ' -f1 "$tmp/min" | median); min_m=$(cut -d' ' -f2 "$tmp/min" | median)
awk -v at="$app_t" -v mt="$min_t" -v am="$app_m" -v mm="$min_m" 'BEGIN {
  printf "start-up to first window: trevlin %.3fs, minimal %.3fs, ratio %.2f\n", at, mt, at / mt
  printf "peak memory: trevlin %d KiB, minimal %d KiB, ratio %.2f\n", am, mm, am / mm }'

# Idle work: the CPU time trevlin uses over 5 quiet seconds after start-up (its only timer
# fires once a minute, so this should stay at or near 0 ticks).
home=$tmp/idle && mkdir -p "$home"
HOME=$home XDG_CONFIG_HOME=$home/.config "$build/src/trevlin" >/dev/null 2>&1 &
pid=$!
sleep 3
before=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep 5
after=$(awk '{print $14 + $15}' /proc/$pid/stat)
kill -TERM $pid; wait $pid 2>/dev/null || true
echo "idle CPU over 5 s: $((after - before)) ticks ($(getconf CLK_TCK) a second)"
