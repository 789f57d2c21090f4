#!/usr/bin/env bash
# Installs every dependency, builds the launcher and the local demo release,
# and runs the launcher's main job against that release on 127.0.0.1:
# install the game headless, verify it, show its command, and start it;
# then, with a display, open the window against the same release.
# Everything happens in a temporary install root with a temporary home
# folder, so your own launcher data is never touched; it is removed at the
# end, and the demo server is stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

build="$here/build/release"
if [ ! -f "$build/build.ninja" ]; then
  echo "First build of the launcher and the demo release: about 15 minutes of CPU time"
  echo "(2 to 3 minutes on 8 free cores, longer on fewer);"
  echo "later runs only rebuild what changed."
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF >/dev/null
cmake --build "$build" --target quellmoor-launcher demo-release
launcher="$build/launcher/quellmoor-launcher"
demo="$build/tools/demo_release/demo-release"

work=$(mktemp -d "${TMPDIR:-/tmp}/quellmoor-demo.XXXXXX")
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

# The demo release picks a free port and prints "manifest: <url>".
"$demo" >"$work/server.out" 2>&1 &
server=$!
manifest=""
for _ in $(seq 200); do
  manifest=$(sed -n 's/^manifest: //p' "$work/server.out")
  [ -n "$manifest" ] && break
  if ! kill -0 "$server" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$manifest" ]; then
  echo "The demo release did not start:" >&2
  cat "$work/server.out" >&2
  exit 1
fi
cat "$work/server.out"

home="$work/home"
root="$work/install"
mkdir -p "$home"
quell() {
  echo
  echo "\$ quellmoor-launcher $1"
  HOME="$home" "$launcher" "$1" --manifest "$manifest" --install-dir "$root"
}

echo
HOME="$home" "$launcher" --version
quell --headless-update
quell --verify
quell --print-launch
quell --launch

# The game runs on its own: wait until it has written its log and ended.
game_log="$home/Library/Logs/QuellMoor/game.log"
for _ in $(seq 200); do
  grep -q "demo game ends" "$game_log" 2>/dev/null && break
  sleep 0.05
done
echo
echo "--- game log ($game_log)"
cat "$game_log"

# With a display, the window opens against the same release and the same
# install; the script goes on when it is closed. With
# QUELL_DEMO_SCREENSHOT=<file.png> the window stays hidden, saves a picture
# of itself there and closes on its own: the way to run under Xvfb, where
# nobody could close it.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "No display: the window is not opened. On a desktop it opens; without one, run"
  echo "  QUELL_DEMO_SCREENSHOT=/tmp/quellmoor.png xvfb-run -a bash scripts/run.sh"
  echo "to save a picture of it (a window on a virtual display can't be closed)."
  exit 0
fi
window_args=(--manifest "$manifest" --install-dir "$root")
if [ -n "${QUELL_DEMO_SCREENSHOT:-}" ]; then
  window_args+=(--screenshot "$QUELL_DEMO_SCREENSHOT")
  echo
  echo "\$ quellmoor-launcher ${window_args[*]}"
else
  echo
  echo "\$ quellmoor-launcher ${window_args[*]}"
  echo "(the launcher's window is open: close it to finish)"
fi
HOME="$home" "$launcher" "${window_args[@]}"
