#!/usr/bin/env bash
# usage: scripts/private-session.sh PASSWORD_FILE LOG COMMAND [ARGUMENT...]
#
# Runs COMMAND in a D-Bus session of its own with a Secret Service (gnome-keyring) unlocked with
# the password in PASSWORD_FILE, whose keyring is kept under $XDG_DATA_HOME, so that no keyring
# prompt appears; the keyring and the bus end with COMMAND, whose status this exits with.
# What the bus and the keyring print goes to LOG (made anew), not among COMMAND's lines: run as
# root where the limit of open files cannot be raised, the bus says so at every start, to no
# consequence.
set -euo pipefail
password_file=$1 log=$2
shift 2
: > "$log"

# COMMAND gets this standard error back through descriptor 3.
exec 3>&2
exec dbus-run-session -- bash -c '
  set -euo pipefail
  exec 2>&3 3>&-
  password_file=$1 log=$2
  shift 2
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    < "$password_file" >> "$log" 2>&1 &
  keyring_pid=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
      | grep -q "boolean true" && break
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring_pid" 2>/dev/null || true
  wait "$keyring_pid" 2>/dev/null || true
  exit "$status"' _ "$password_file" "$log" "$@" 2>> "$log"
