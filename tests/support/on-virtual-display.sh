#!/usr/bin/env bash
# usage: on-virtual-display.sh WIDTHxHEIGHT COMMAND [ARGS...]
# Runs the command on a virtual X display of its own, with one screen of that size, and ends the
# display with it. The X server picks a free display number itself, so that displays started at
# the same time by tests that run side by side never take the same one.
set -euo pipefail
size=$1
shift
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3> "$dir/display" 2> "$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$dir/xvfb.log" >&2
    echo "on-virtual-display.sh: the virtual display did not start" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -n1 "$dir/display") "$@"
