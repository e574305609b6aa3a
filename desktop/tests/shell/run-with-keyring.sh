#!/bin/sh
# Runs a test binary on a private session bus with its own unlocked keyring under a throwaway
# HOME, so the keyring tests never touch the user's session or keyring.
#   run-with-keyring.sh <test binary> [test arguments...]
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vt-keyring.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -m 700 "$scratch/run"

# No display: a keyring prompt fails at once instead of waiting for a user who is not there.
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch" XDG_DATA_HOME="$scratch/share" \
  XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  dbus-run-session -- sh -c '
    set -u
    printf throwaway | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    # The daemon forks before it has taken its name on the bus: wait for the name a while.
    pid="" n=0
    while [ -z "$pid" ] && [ "$n" -lt 50 ]; do
      pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null \
            | sed -n "s/^(uint32 \([0-9]*\),)$/\1/p")
      [ -n "$pid" ] || { sleep 0.1; n=$((n + 1)); }
    done
    if [ -z "$pid" ]; then echo "the keyring daemon did not start" >&2; exit 1; fi
    status=0
    "$@" || status=$?
    kill "$pid" 2>/dev/null || true
    n=0
    while kill -0 "$pid" 2>/dev/null && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    exit "$status"
  ' run-with-keyring "$@"
