#!/usr/bin/env bash
# The keep-on check's tick beside the tool runs that a real tick made (read from the simulated
# Mac's call log), started bare as the program starts them, in one process on a temporary
# simulated Mac. Prints both medians and the ratio (target: within 1.2 times); when the tick's
# runs cannot be replayed it says why, prints no ratio and exits 2. TICKS sets the number of
# ticks (default 25).
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
source "$(dirname "$0")/../report/report.sh"
use_temporary_home
# The report is on standard error; the check's own log lines go away.
"$build/bench/keepon/bench_keepon" 2>&1 >/dev/null
