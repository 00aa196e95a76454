#!/usr/bin/env bash
# usage: scripts/run.sh [--fresh]
#
# Sets up this machine, builds Trevlin and runs it against the local server (which plays the
# outside services) in a home of its own under build/run. With a desktop it opens a real window
# and uses the desktop's keyring; without a display it runs under a virtual display, in a D-Bus
# session of its own with an unlocked keyring, for a few seconds, and saves a screenshot to
# build/run/trevlin.png. The server keeps its accounts in build/run/server-state.json from run
# to run; --fresh starts the server with none and the program in a new home, keeping the earlier
# state file and home in build/run/old/N (a new number each time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

fresh=
for arg in "$@"; do
  case $arg in
    --fresh) fresh=1 ;;
    -h | --help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $arg (see --help)" >&2; exit 64 ;;
  esac
done

step() { printf '==> %s\n' "$*"; }

build_dir=${TREVLIN_BUILD_DIR:-$root/build}
. scripts/run-layout.sh
mkdir -p "$run_dir"

step "Installing the Debian packages that are missing (this can take a few minutes once)..."
bash scripts/setup-deps.sh

step "Configuring the build in $build_dir..."
if ! cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  > "$run_dir/configure.log" 2>&1; then
  tail -n 30 "$run_dir/configure.log" >&2
  echo "run.sh: configuring failed; see $run_dir/configure.log" >&2
  exit 1
fi

step "Building the program, its web engine module, the local server and the simulated Mac's tools..."
cmake --build "$build_dir" -j"$(nproc)" \
  --target trevlin trevlin_webengine trevlin-devserver simmac

if [ -n "$fresh" ]; then
  kept=$(keep_earlier_run)
  if [ -n "$kept" ]; then
    step "Starting afresh: the earlier accounts and the program's home are kept in $kept"
  fi
fi

# The program's own home (see scripts/run-layout.sh).
mkdir -p "$home/.config" "$data_home"
original_home=$HOME
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$data_home
unset TREVLIN_MAC_ROOT
if [ ! -d "$mac_root" ]; then
  step "Laying out the simulated Mac with sample applications in $mac_root..."
  "$build_dir/simmac" --root "$mac_root" samples > /dev/null
fi

# Every address of the local server (API, live chat, web site, Google, Facebook) follows the port.
export TREVLIN_PORT=${TREVLIN_PORT:-8484}
export TREVLIN_DEFAULT_API_TOKEN=${TREVLIN_DEFAULT_API_TOKEN:-$(head -c 24 /dev/urandom | base64 | tr -d '/+=')}

# Runs the local server and the program until the program ends; the server goes with it.
run_program() {
  "$build_dir/devserver/trevlin-devserver" --port "$TREVLIN_PORT" \
    --state "$state_file" > "$run_dir/server.log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  # The server prints its address once it listens.
  for _ in $(seq 200); do
    grep -q '^http' "$run_dir/server.log" 2>/dev/null && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      cat "$run_dir/server.log" >&2
      echo "run.sh: the local server did not start; see $run_dir/server.log" >&2
      return 1
    fi
    sleep 0.05
  done
  step "The local server listens on $(grep -m1 "^http" "$run_dir/server.log") (log: $run_dir/server.log)"

  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    step "Starting Trevlin (log: $run_dir/trevlin.log)..."
    "$build_dir/src/trevlin" 2>&1 | tee "$run_dir/trevlin.log"
  else
    local shot=$run_dir/trevlin.png
    step "No display: starting Trevlin under a virtual display for ${TREVLIN_SHOT_DELAY:-6} s (log: $run_dir/trevlin.log)..."
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
      "$1" > "$3" 2>&1 & app=$!
      sleep "${TREVLIN_SHOT_DELAY:-6}"
      import -window root "$2"
      kill -TERM "$app"; wait "$app" || true' _ "$build_dir/src/trevlin" "$shot" \
      "$run_dir/trevlin.log"
    step "Screenshot saved to $shot"
  fi
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The desktop's session bus and keyring, as for any program; the display's authority stays
  # the one of the person's own home.
  if [ -z "${XAUTHORITY:-}" ] && [ -f "$original_home/.Xauthority" ]; then
    export XAUTHORITY=$original_home/.Xauthority
  fi
  run_program
else
  # A D-Bus session of its own with an unlocked keyring kept in the run's home, so that no
  # keyring prompt appears; the keyring daemon and the bus end with the run.
  export XDG_RUNTIME_DIR=$run_dir/runtime
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  password_file=$run_dir/keyring-password
  if [ ! -s "$password_file" ]; then
    (umask 077 && head -c 24 /dev/urandom | base64 > "$password_file")
  fi
  export -f run_program step
  export build_dir run_dir state_file
  step "Starting a private D-Bus session with an unlocked keyring (its log: $run_dir/session.log)..."
  scripts/private-session.sh "$password_file" "$run_dir/session.log" bash -c run_program
fi
