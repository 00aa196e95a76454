#!/usr/bin/env bash
# 1,000 sequential status syncs through the request core against the local server, beside
# 1,000 bare HTTP/1.1 posts of the same body on one kept-open connection, in one run (target: the
# request core within 1.3 times the bare client); bare QNetworkAccessManager posts are timed
# beside them for information. Runs under a private D-Bus session with an unlocked Secret
# Service when one can be started, as the application runs on a desktop; the request core's
# diagnostic lines are discarded. Prints the totals and the ratio.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
count=${COUNT:-1000}
program=$build/bench/request/bench_request
export QT_QPA_PLATFORM=offscreen

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config XDG_DATA_HOME=$tmp/.local/share
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  dbus-run-session -- bash -c '
    printf "trevlin-bench-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$1" "$2" >/dev/null' _ "$program" "$count" 2>&1 | grep -v '^dbus-daemon'
else
  "$program" "$count" >/dev/null
fi
