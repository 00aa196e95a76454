#!/usr/bin/env bash
# The installed-application list with 300 and 2,000 applications beside the ls and osascript
# runs it needs (target: within 1.2 times for each). RUNS sets the runs of each side.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config XDG_DATA_HOME=$tmp/.local/share
export XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=offscreen
# The report is on standard error; the list's own log line goes away.
"$build/bench/applist/bench_applist" 2>&1 >/dev/null
