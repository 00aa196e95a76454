#!/usr/bin/env bash
# The keep-on check's tick beside the same number of bare /bin/zsh -c runs of the stand-in, in
# one process on a temporary simulated Mac. Prints both medians and the ratio (target: within
# 1.2 times). TICKS sets the number of ticks (default 25).
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/runtime" && chmod 700 "$tmp/runtime"
export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config XDG_DATA_HOME=$tmp/.local/share
export XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=offscreen
# The report is on standard error; the check's own log lines go away.
"$build/bench/keepon/bench_keepon" 2>&1 >/dev/null
