#!/usr/bin/env bash
# Start-up of trevlin beside a minimal Qt Widgets program, several runs each, side by side, on
# the offscreen platform. Both programs run unchanged; the probe plugin that both load tells
# when each first goes idle with its window shown. Prints the medians and each ratio beside its
# target:
# - first launch (no preferences) to its first idle turn with the window shown, against the
#   minimal program's (target 1.5); its peak memory once the sign-in sheet is up, against the
#   minimal program's 1.6 s after its first idle turn (the same moment);
# - a signed-in start with protection on, against its floor: the tool runs that the start made
#   before its first idle turn (from the simulated Mac's call log), replayed bare one after the
#   other as the program starts them (networksetup through /bin/zsh -c, launchctl and osascript
#   directly, with the program's child environment), plus the minimal program's start (target
#   1.2). The floor leaves out the keychain read, which makes it slightly smaller than the real
#   floor. A start whose runs cannot be replayed ends the benchmark before any ratio.
# Then the CPU time trevlin uses over 5 quiet seconds. Runs in a private D-Bus session with an
# unlocked Secret Service, against the local server.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
if [ -z "${IDLE_PROBE_IN_SESSION:-}" ]; then
  export IDLE_PROBE_IN_SESSION=1
  exec dbus-run-session -- bash -c 'printf bench-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$1"' "$0" "$build"
fi
runs=${RUNS:-7}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../report/report.sh"
export QT_QPA_PLATFORM=offscreen
export QT_PLUGIN_PATH=$build/bench/plugins QT_QPA_GENERIC_PLUGINS=idleprobe

tmp=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$tmp"' EXIT

start_local_server "$build" "$tmp"

# measure MARK HOME PREFERENCES PROGRAM...: runs a program in a home of its own with the preferences
# given (JSON), until the probe's marker for it; prints "<seconds to idle> <peak KiB>".
# MARK is "sheet" for the sign-in sheet's peak memory, else the peak 1.6 s after idle.
measure() {
  local mark=$1 home=$2 preferences=$3; shift 3
  mkdir -p "$home/.config" "$home/runtime" && chmod 700 "$home/runtime"
  [ -n "$preferences" ] && printf '%s' "$preferences" > "$home/.config/com.mac.trevlin.json"
  local probe=$home/probe start pid
  rm -f "$probe"
  start=$(date +%s%N)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_RUNTIME_DIR=$home/runtime IDLE_PROBE_FILE=$probe \
    "$@" > "$home/out" 2>&1 &
  pid=$!
  until grep -q "^idle" "$probe" 2>/dev/null; do sleep 0.005; done
  # The tool runs made before the first idle turn (the floor of a start).
  local calls=$home/.local/share/trevlin/mac/hostsim/calls.log
  if [ -f "$calls" ]; then cp "$calls" "$home/calls-at-idle"; fi
  local peak
  if [ "$mark" = sheet ]; then
    until grep -q "^sheet" "$probe" 2>/dev/null; do sleep 0.01; done
    peak=$(awk '/^sheet/ {print $3}' "$probe")
  else
    sleep 1.6
    peak=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
  fi
  stop_program $pid
  awk -v s="$start" -v p="$peak" '/^idle/ {printf "%f %d\n", ($2 - s) / 1e9, p}' "$probe"
}


# The tool runs a start made before its first idle turn, replayed bare one after the other as
# the program starts them, in the home and simulated Mac of that start; prints their seconds.
replay() {
  local home=$1
  [ -f "$home/calls-at-idle" ] || { echo 0; return; }
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_RUNTIME_DIR=$home/runtime TREVLIN_MAC_ROOT=$home/.local/share/trevlin/mac \
    "$build/bench/startup/bench_tool_replay" "$home/calls-at-idle"
}

signed_in='{"isLogin": true, "dnsLastStatus": true}'
: > "$tmp/app"; : > "$tmp/min"; : > "$tmp/signed"; : > "$tmp/floor"; : > "$tmp/first-floor"
for i in $(seq "$runs"); do
  measure sheet "$tmp/first.$i" "" "$build/src/trevlin" >> "$tmp/app"
  measure after "$tmp/min.$i" "" "$build/bench/startup/bench_minimal_window" >> "$tmp/min"
  measure after "$tmp/signed.$i" "$signed_in" "$build/src/trevlin" >> "$tmp/signed"
  window=$(tail -1 "$tmp/min" | cut -d' ' -f1)
  tools=$(replay "$tmp/signed.$i")
  awk -v t="${tools:-0}" -v w="$window" 'BEGIN {printf "%f\n", t + w}' >> "$tmp/floor"
  tools=$(replay "$tmp/first.$i")
  awk -v t="${tools:-0}" -v w="$window" 'BEGIN {printf "%f\n", t + w}' >> "$tmp/first-floor"
done
app_t=$(cut -d' ' -f1 "$tmp/app" | median); app_m=$(cut -d' ' -f2 "$tmp/app" | median)
min_t=$(cut -d' ' -f1 "$tmp/min" | median); min_m=$(cut -d' ' -f2 "$tmp/min" | median)
signed_t=$(cut -d' ' -f1 "$tmp/signed" | median); floor_t=$(median < "$tmp/floor")
printf 'first launch to its first idle turn with the window shown: trevlin %.3fs, minimal %.3fs\n' "$app_t" "$min_t"
report_ratio "first launch" "$app_t" "$min_t" 1.5
first_floor=$(median < "$tmp/first-floor")
printf 'first launch beside the minimal program plus the launchctl runs it made: %.3fs, ratio %.2f (for information)\n' \
  "$first_floor" "$(awk -v a="$app_t" -v f="$first_floor" 'BEGIN {print a / f}')"
printf 'peak memory with the sign-in sheet up: trevlin %d KiB, minimal %d KiB\n' "$app_m" "$min_m"
report_ratio "peak memory" "$app_m" "$min_m" 1.5
printf 'signed-in start with protection on: trevlin %.3fs, floor %.3fs\n' "$signed_t" "$floor_t"
report_ratio "signed-in start" "$signed_t" "$floor_t" 1.2

# Idle work: the CPU time trevlin uses over 5 quiet seconds after start-up (its only timer
# fires once a minute, so this should stay at or near 0 ticks).
home=$tmp/idle && mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_RUNTIME_DIR=$home/runtime "$build/src/trevlin" >/dev/null 2>&1 &
pid=$!
sleep 3
before=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep 5
after=$(awk '{print $14 + $15}' /proc/$pid/stat)
stop_program $pid
echo "idle CPU over 5 s: $((after - before)) ticks ($(getconf CLK_TCK) a second)"
