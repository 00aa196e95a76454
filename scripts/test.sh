#!/usr/bin/env bash
# Sets up a fresh machine, builds Trevlin twice (a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs the reply path's fuzz target for about a minute, and runs
# every test in each build, under a private D-Bus session with an unlocked Secret Service for the
# keychain, printing a line for each step. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

step() { printf '==> %s\n' "$*"; }

step "Installing the Debian packages that are missing (this can take a few minutes once)..."
bash scripts/setup-deps.sh

jobs=$(nproc)
build_dir=${TREVLIN_BUILD_DIR:-$root/build}
san_dir=${TREVLIN_SANITIZE_BUILD_DIR:-$root/build-sanitize}

step "Building everything in $build_dir (a few minutes the first time)..."
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$jobs"

# The tests that start the web engine (Chromium inside, not built for the sanitizers) are left
# out of this build.
step "Building again with AddressSanitizer and UndefinedBehaviorSanitizer in $san_dir" \
  "(without the web engine's tests)..."
cmake -S . -B "$san_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVLIN_SANITIZE=ON \
  -DTREVLIN_WEBENGINE_TESTS=OFF >/dev/null
cmake --build "$san_dir" -j"$jobs"

# The fuzz target over the reply path: clang's libFuzzer with both sanitizers, for about a
# minute. Its report goes to a file; the script stops on a crash or a sanitizer report.
fuzz_dir=${TREVLIN_FUZZ_BUILD_DIR:-$root/build-fuzz}
fuzz_seconds=${TREVLIN_FUZZ_SECONDS:-60}
step "Building the fuzz target of the reply path in $fuzz_dir..."
CXX=clang++ cmake -S fuzz -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$fuzz_dir" -j"$jobs"
step "Fuzzing the reply path for ${fuzz_seconds} seconds (log: $fuzz_dir/fuzz.log)..."
rm -rf "$fuzz_dir/corpus" && cp -r fuzz/corpus "$fuzz_dir/corpus"
if ! "$fuzz_dir/reply_fuzzer" -max_total_time="$fuzz_seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 "$fuzz_dir/corpus" >"$fuzz_dir/fuzz.log" 2>&1; then
  echo "The fuzz target failed; the end of its report ($fuzz_dir/fuzz.log):"
  tail -n 80 "$fuzz_dir/fuzz.log"
  exit 1
fi
step "Fuzzing ended without a crash: $(grep -Eo '^Done [0-9]+ runs' "$fuzz_dir/fuzz.log" || echo 'no run count')"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests never read the user's own files: a temporary home for the whole run.
run_home=$(mktemp -d)
trap 'rm -rf "$run_home"' EXIT
export HOME=$run_home XDG_CONFIG_HOME=$run_home/.config XDG_DATA_HOME=$run_home/.local/share
export XDG_RUNTIME_DIR=$run_home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

password_file=$run_home/keyring-password
printf 'trevlin-test-keyring' > "$password_file"

# The D-Bus session's own messages go to session.log in the build folder.
run_ctest() {
  (cd "$1" && "$root/scripts/private-session.sh" "$password_file" session.log \
    ctest -j"$jobs" --output-on-failure --timeout 300)
}

step "Running the tests of the sanitizer build..."
run_ctest "$san_dir"
step "Running the tests..."
run_ctest "$build_dir"
