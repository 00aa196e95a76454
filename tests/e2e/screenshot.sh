#!/usr/bin/env bash
# Starts the real program under a virtual display, in a home of its own, takes a screenshot
# once the start routing has run, and checks that the picture shows something (more than a
# blank screen). The screenshot stays in the build tree for a person to look at.
set -euo pipefail
program=$1
shot=$2
devserver=${3:-}
mkdir -p "$(dirname "$shot")"
home=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# On a real X display Qt loads and unloads X11 and GL libraries whose allocations the leak
# checker can no longer name; the offscreen tests check our own memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

if [ -n "$devserver" ]; then
  export TREVLIN_DEFAULT_API_TOKEN=e2e-default-token
  "$devserver" --port 0 > "$home/server.out" &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^http' "$home/server.out" && break; sleep 0.05; done
  base=$(head -n1 "$home/server.out")
  export TREVLIN_API_BASE_URL=${base}api/v3/
fi

xvfb-run -a -s "-screen 0 1024x700x24" bash -c '
  "$1" > "$3/app.out" 2>&1 & app=$!
  sleep 3
  import -window root "$2"
  kill -TERM "$app"
  wait "$app" || { echo "the program ended with status $?"; tail -n 30 "$3/app.out"; exit 1; }' \
  _ "$program" "$shot" "$home"

colours=$(identify -format '%k' "$shot")
echo "screenshot $shot: $colours colours"
[ "$colours" -gt 16 ]
