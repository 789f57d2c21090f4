#!/usr/bin/env bash
# Runs a command with the services the tests talk to: a fresh D-Bus session
# holding an unlocked Secret Service (gnome-keyring) and an X server (Xvfb).
# Everything lives in a temporary home and ends with the command.
#
#   with-test-services.sh [--no-default-collection] <command> [args...]
#
# --no-default-collection: no keyring is created or unlocked; the Secret
# Service starts on demand, by D-Bus activation from the system's service
# files, and has no default collection, so it answers but refuses to store
# (as on many minimal desktops).
#
# The bus gets no DISPLAY of the caller's: a prompt the Secret Service asks
# for (an unlock or a new keyring) fails at once instead of waiting on a
# desktop or on the test X server.
set -euo pipefail
keyring=unlocked
if [[ ${1:-} == --no-default-collection ]]; then
  keyring=none
  shift
fi
if [[ ${1:-} != --inside ]]; then
  tmp=$(mktemp -d /tmp/quell-services.XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/share" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY \
    HOME="$tmp" XDG_DATA_HOME="$tmp/share" XDG_RUNTIME_DIR="$tmp/runtime" \
    dbus-run-session -- "$0" --inside "$keyring" "$@" || status=$?
  # A daemon the run woke (the keyring, or a service the bus started) that
  # outlived it would hold the caller's output open, and a caller that reads
  # to the end would wait for ever: end whatever still runs in that home.
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "XDG_RUNTIME_DIR=$tmp/runtime"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
  exit $status
fi
keyring=$2
shift 2
if [[ $keyring == unlocked ]]; then
  printf 'quell-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize \
    >/dev/null 2>>"$HOME/keyring.log"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" "$@"
