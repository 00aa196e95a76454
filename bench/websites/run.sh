#!/usr/bin/env bash
# Adding and removing one site of the website block list with 10 and 10,000 rows, beside one
# bare loopback round trip plus the drawing of one row (target: within 2 times for each). Runs
# in a private D-Bus session with an unlocked Secret Service for the session token.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
source "$(dirname "$0")/../report/report.sh"
use_temporary_home
dbus-run-session -- bash -c 'printf bench-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$1" 2>&1 >/dev/null' _ "$build/bench/websites/bench_websites"
