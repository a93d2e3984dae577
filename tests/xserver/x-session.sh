#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, on whatever display number is
# free) under a window manager (openbox), as a desktop user runs the program:
#   x-session.sh <xprobe> <command> [arguments...]
# The command finds the display in DISPLAY; the exit status is the command's.
# Every wait is bounded; the server and the window manager end with the run.
set -uo pipefail

xprobe=${1:?"usage: x-session.sh <xprobe> <command> [arguments...]"}
shift
[ $# -gt 0 ] || { echo "usage: x-session.sh <xprobe> <command> [arguments...]" >&2; exit 2; }
for tool in Xvfb openbox; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAILED: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

session=$(mktemp -d)
server=
manager=
finish() {
  for pid in $manager $server; do
    kill "$pid" 2> /dev/null
  done
  for pid in $manager $server; do
    # Bounded: a process that does not end on TERM is killed.
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  done
  rm -rf "$session"
}
trap finish EXIT

# The server writes the display number it took to the descriptor it is given.
exec {numberfd}> "$session/display"
Xvfb -displayfd "$numberfd" -screen 0 1280x1024x24 -nolisten tcp -noreset -s 0 > "$session/xvfb.log" 2>&1 &
server=$!
exec {numberfd}>&-
number=
for _ in $(seq 300); do
  number=$(head -n 1 "$session/display" 2> /dev/null)
  [[ $number =~ ^[0-9]+$ ]] && break
  number=
  kill -0 "$server" 2> /dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "FAILED: Xvfb did not start" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
# Tests that run in a process of their own click through it as a user does.
export TARNWICK_XPROBE="$xprobe"

# The window manager with its own settings, none of the user's.
mkdir -p "$session/config"
XDG_CONFIG_HOME="$session/config" openbox --sm-disable > "$session/openbox.log" 2>&1 &
manager=$!
ready=0
for _ in $(seq 300); do
  if "$xprobe" wm; then ready=1; break; fi
  kill -0 "$manager" 2> /dev/null || break
  sleep 0.1
done
if [ "$ready" -ne 1 ]; then
  echo "FAILED: openbox did not take the screen of $DISPLAY" >&2
  cat "$session/openbox.log" >&2
  exit 1
fi

"$@"
status=$?
# What became of the window manager and what it said, for a failure to be read.
if [ "$status" -ne 0 ]; then
  if kill -0 "$manager" 2> /dev/null; then
    echo "openbox (pid $manager) is still running" >&2
  else
    wait "$manager"
    ended=$?
    if [ "$ended" -gt 128 ]; then
      echo "openbox (pid $manager) is gone: ended by signal $((ended - 128)) ($(kill -l "$ended" 2> /dev/null))" >&2
    else
      echo "openbox (pid $manager) is gone: exited with status $ended" >&2
    fi
    manager=
  fi
  echo "openbox's log:" >&2
  cat "$session/openbox.log" >&2
fi
exit "$status"
