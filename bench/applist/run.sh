#!/usr/bin/env bash
# The installed-application list with 300 and 2,000 applications beside the ls and osascript
# runs it needs (target: within 1.2 times for each). RUNS sets the runs of each side.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
source "$(dirname "$0")/../report/report.sh"
use_temporary_home
# The report is on standard error; the list's own log line goes away.
"$build/bench/applist/bench_applist" 2>&1 >/dev/null
