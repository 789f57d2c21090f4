#!/usr/bin/env bash
# Runs a command with the services the tests talk to: a fresh D-Bus session
# holding an unlocked Secret Service (gnome-keyring) and an X server (Xvfb).
# Everything lives in a temporary home and ends with the command.
set -euo pipefail
if [[ ${1:-} != --inside ]]; then
  tmp=$(mktemp -d /tmp/quell-services.XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/share" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  status=0
  HOME="$tmp" XDG_DATA_HOME="$tmp/share" XDG_RUNTIME_DIR="$tmp/runtime" \
    dbus-run-session -- "$0" --inside "$@" || status=$?
  exit $status
fi
shift
printf 'quell-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$@"
