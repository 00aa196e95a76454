#pragma once

// How every benchmark states a result: the ratio beside its target, and plainly whether the
// target was met.

#include <cstdio>

namespace bench {

// Prints "<what>: ratio R (target T): met" or "... MISSED", on standard error. True when met.
inline bool reportRatio(const char* what, double ratio, double target) {
  const bool met = ratio <= target;
  std::fprintf(stderr, "%s: ratio %.2f (target %.2f): %s\n", what, ratio, target,
               met ? "met" : "MISSED");
  return met;
}

}  // namespace bench
