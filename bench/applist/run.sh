#!/usr/bin/env bash
# The installed-application list with 300 and 2,000 applications: gathering it beside the ls and
# osascript runs it needs (target: within 1.2 times for each), and showing it in the real home
# screen, the first time and again, beside a bare Qt table of the same rows and icons (target:
# within 1.5 times with 2,000; with 300, for information). RUNS sets the runs of each side of the
# gathering, SHOWS those of the showing.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
source "$(dirname "$0")/../report/report.sh"
use_temporary_home
# The report is on standard error; the list's own log lines go away.
"$build/bench/applist/bench_applist" 2>&1 >/dev/null
