# How every benchmark states a result: the ratio beside its target, and plainly whether the
# target was met. Sourced by the run.sh scripts.

# report_ratio WHAT MEASURED FLOOR TARGET: prints "WHAT: ratio R (target T): met" or "MISSED".
report_ratio() {
  awk -v what="$1" -v m="$2" -v f="$3" -v t="$4" 'BEGIN {
    r = (f > 0) ? m / f : 0
    printf "%s: ratio %.2f (target %.2f): %s\n", what, r, t, (f > 0 && r <= t) ? "met" : "MISSED" }'
}
