#!/usr/bin/env bash
# Sets up this machine, builds Trevlin and runs it against the local server (which plays the
# outside services) in a home of its own under build/run. With a desktop it opens a real window;
# without a display it runs under a virtual display for a few seconds and saves a screenshot to
# build/run/trevlin.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh
build_dir=${TREVLIN_BUILD_DIR:-$root/build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

run_dir=$build_dir/run
mkdir -p "$run_dir/home/.config" "$run_dir/runtime"
chmod 700 "$run_dir/runtime"
export HOME=$run_dir/home XDG_CONFIG_HOME=$run_dir/home/.config XDG_RUNTIME_DIR=$run_dir/runtime

port=${TREVLIN_PORT:-8484}
export TREVLIN_DEFAULT_API_TOKEN=${TREVLIN_DEFAULT_API_TOKEN:-$(head -c 24 /dev/urandom | base64 | tr -d '/+=')}
export TREVLIN_API_BASE_URL=http://127.0.0.1:$port/api/v3/
export TREVLIN_LIVE_CHAT_URL=http://127.0.0.1:$port/livechat/
export TREVLIN_WEB_SITE_URL=http://127.0.0.1:$port

"$build_dir/devserver/trevlin-devserver" --port "$port" > "$run_dir/server.out" &
server_pid=$!
cleanup() { kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT
# The server prints its address once it listens.
for _ in $(seq 200); do
  grep -q '^http' "$run_dir/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { echo "the local server did not start" >&2; exit 1; }
  sleep 0.05
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build_dir/src/trevlin"
else
  shot=$run_dir/trevlin.png
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & app=$!
    sleep "${TREVLIN_SHOT_DELAY:-4}"
    import -window root "$2"
    kill -TERM "$app"; wait "$app"' _ "$build_dir/src/trevlin" "$shot"
  echo "No display: ran under a virtual display; screenshot saved to $shot"
fi
