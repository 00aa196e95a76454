#!/usr/bin/env bash
# The request core's handling of the largest replies the client accepts (a wide object, objects
# nested to the depth limit, one long string) beside their strict parse (target: within 3
# times), and beside eight times the handling of an eighth of each (target: within 2 times,
# which only a time linear in the size meets). The diagnostic lines are discarded.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
source "$(dirname "$0")/../report/report.sh"
use_temporary_home
"$build/bench/reply/bench_reply" >/dev/null
