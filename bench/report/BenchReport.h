#pragma once

// How every benchmark states a result: the ratio beside its target, and plainly whether the
// target was met.

#include <cmath>
#include <cstdio>

namespace bench {

// Prints "<what>: ratio R (target T): met" or "... MISSED", on standard error. True when met.
// A ratio that is not a positive number (a side that took no time, or was not timed) is no
// measurement: it prints "<what>: not measured" and no ratio.
inline bool reportRatio(const char* what, double ratio, double target) {
  if (!std::isfinite(ratio) || ratio <= 0) {
    std::fprintf(stderr, "%s: not measured\n", what);
    return false;
  }
  const bool met = ratio <= target;
  std::fprintf(stderr, "%s: ratio %.2f (target %.2f): %s\n", what, ratio, target,
               met ? "met" : "MISSED");
  return met;
}

}  // namespace bench
