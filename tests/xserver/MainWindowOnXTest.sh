#!/usr/bin/env bash
# The program on a real X server under a window manager (run by x-session.sh),
# started as a user starts it: a fresh configuration, the xcb platform, the
# start page. The X server's pixels of the main window's menu bar, toolbar,
# tree bar and status bar must not be black, and Qt must never say that it
# cannot make its drawing context current:
#   1. at start, with the start page up;
#   2. with help opened by F1 from a modal dialog (Input > Options), the help
#      window then standing above the dialog, active, and drawn itself;
#   3. after the Browse tab of output mode has shown its page.
#   MainWindowOnXTest.sh <xprobe> <program> <folder holding generic/ with the places agent>
set -uo pipefail

xprobe=${1:?"usage: MainWindowOnXTest.sh <xprobe> <program> <plugin folder>"}
program=${2:?"usage: MainWindowOnXTest.sh <xprobe> <program> <plugin folder>"}
plugins=${3:?"usage: MainWindowOnXTest.sh <xprobe> <program> <plugin folder>"}
[ -n "${DISPLAY:-}" ] || { echo "FAILED: no DISPLAY: run under x-session.sh" >&2; exit 2; }

run=$(mktemp -d)
pid=
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
    kill "$pid" 2> /dev/null
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2> /dev/null
  fi
  [ -n "$pid" ] && wait "$pid" 2> /dev/null
  rm -rf "$run"
}
trap finish EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$run/config" "$run/data"
export XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data"
unset QT_QPA_PLATFORM
# The web engine's sandbox cannot start as root (as on CI).
export QTWEBENGINE_DISABLE_SANDBOX=1
# The sanitizer build's web engine is not clean under the checks (as in the web tests).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0:detect_leaks=0"
export QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=tarnwickplaces PLACES_AGENT_FILE="$run/places"
"$program" > "$run/program.log" 2>&1 &
pid=$!

# wait_for <seconds> <command...>: true once the command is, polled five times
# a second; false when the time is up or the program has ended.
wait_for() {
  local tries=$(($1 * 5))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    kill -0 "$pid" 2> /dev/null || return 1
    sleep 0.2
  done
  return 1
}

main_window() { awk '$1 == "main" { print $2; exit }' "$run/places" 2> /dev/null; }
# The shown window of the program that is transient for the given one (a dialog).
window_over() { "$xprobe" clients "$pid" | awk -v over="$1" '$2 == over && $3 == 1 { print $1; exit }'; }
has_window_over() { [ -n "$(window_over "$1")" ]; }
has_no_window_over() { [ -z "$(window_over "$1")" ]; }
# A shown window of the program other than the given ones (the start page, help).
other_window() {
  "$xprobe" clients "$pid" | awk -v known=" $* " '$3 == 1 && index(known, " " $1 " ") == 0 { print $1; exit }'
}
has_other_window() { [ -n "$(other_window "$@")" ]; }
has_no_other_window() { [ -z "$(other_window "$@")" ]; }
is_active() { [ "$("$xprobe" active)" = "$1" ]; }
main_is_shown() {
  local main
  main=$(main_window)
  [ -n "$main" ] && "$xprobe" clients "$pid" | awk -v id="$main" '$1 == id && $3 == 1 { found = 1 } END { exit !found }'
}

# Each named bar of the main window: the pixels the server holds for what can
# be seen of it are not (mostly) black.
bars_drawn() {
  local main rect bar
  main=$(main_window)
  [ -n "$main" ] || return 1
  for bar in menubar toolbar treebar statusbar; do
    rect=$(awk -v bar="$bar" '$1 == "bar" && $2 == bar { print $3, $4, $5, $6; exit }' "$run/places")
    if [ -z "$rect" ]; then
      echo "$bar: not shown" > "$run/last-check"
      return 1
    fi
    # shellcheck disable=SC2086
    if ! { printf '%s: ' "$bar"; "$xprobe" drawn "$main" $rect; } > "$run/last-check"; then
      return 1
    fi
  done
}

context_kept() {
  if grep -qE 'makeCurrent\(\) called with non-opengl surface|Failed to make context current' "$run/program.log"; then
    fail "$1: Qt cannot make its drawing context current:"
    grep -m 3 -E 'makeCurrent|context current' "$run/program.log" >&2
  fi
}

expect_bars_drawn() {
  if ! wait_for 30 bars_drawn; then
    fail "$1: the main window is drawn black ($(cat "$run/last-check" 2> /dev/null))"
  fi
  context_kept "$1"
}

give_up() {
  fail "$1"
  echo "--- the program's output:" >&2
  tail -n 40 "$run/program.log" >&2
  exit 1
}

# 1. The start, with the start page over the main window.
wait_for 120 main_is_shown || give_up "the main window did not show"
main=$(main_window)
# The start page goes by itself a few seconds after it has loaded; a machine
# too slow to be seen at it is still checked.
wait_for 60 has_other_window "$main" || echo "note: the start page was not seen" >&2
expect_bars_drawn "at start"

# 2. Help from a modal dialog. The start page goes by itself after a while;
#    closed if it stays.
if ! wait_for 30 has_no_other_window "$main"; then
  "$xprobe" close "$(other_window "$main")"
  wait_for 20 has_no_other_window "$main" || give_up "the start page does not close"
fi
"$xprobe" activate "$main"
wait_for 20 is_active "$main" || give_up "the main window does not become active"
"$xprobe" key alt+i o
wait_for 30 has_window_over "$main" || give_up "Input > Options opened no dialog"
dialog=$(window_over "$main")
wait_for 20 is_active "$dialog" || give_up "the Input Options dialog is not active"
"$xprobe" key F1
if wait_for 60 has_other_window "$main" "$dialog"; then
  help=$(other_window "$main" "$dialog")
  wait_for 20 is_active "$help" || fail "the help window is not the active window"
  "$xprobe" above "$help" "$dialog" > /dev/null || fail "the help window stands under the dialog"
  wait_for 30 "$xprobe" drawn "$help" > /dev/null || fail "the help window is drawn black"
  expect_bars_drawn "with help over a modal dialog"
  "$xprobe" close "$help"
  wait_for 20 has_no_other_window "$main" "$dialog" || fail "the help window does not close"
else
  fail "F1 in the dialog opened no help window"
fi
"$xprobe" activate "$dialog"
wait_for 20 is_active "$dialog" || give_up "the dialog is not active again"
"$xprobe" key Escape
wait_for 20 has_no_window_over "$main" || give_up "Escape does not close the dialog"

# 3. The Browse tab of output mode showing its page.
"$xprobe" activate "$main"
wait_for 20 is_active "$main" || give_up "the main window does not become active again"
"$xprobe" key ctrl+m
browse_tab() { awk '$1 == "tab" && $8 == "Browse" { print; exit }' "$run/places"; }
has_browse_tab() { [ -n "$(browse_tab)" ]; }
wait_for 20 has_browse_tab || give_up "Ctrl+M shows no Browse tab"
read -r _ _ _ x y width height _ <<< "$(browse_tab)"
"$xprobe" click $((x + width / 2)) $((y + height / 2))
page_shown() {
  awk '$1 == "tab" && $8 == "Browse" && $3 == 1 { tab = 1 }
       $1 == "web" && $2 == "BrowseWebView" && NF >= 7 { web = 1 }
       END { exit !(tab && web) }' "$run/places"
}
wait_for 30 page_shown || give_up "the Browse tab does not show its page"
page_drawn() {
  # shellcheck disable=SC2046
  "$xprobe" drawn "$main" $(awk '$1 == "web" && $2 == "BrowseWebView" { print $3, $4, $5, $6; exit }' "$run/places") \
    > /dev/null
}
wait_for 30 page_drawn || fail "the Browse tab's page is drawn black"
expect_bars_drawn "after the Browse tab showed its page"

# The window closes as a user closes it.
"$xprobe" close "$main"
ended() { ! kill -0 "$pid" 2> /dev/null; }
for _ in $(seq 150); do ended && break; sleep 0.2; done
if ended; then
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
else
  fail "the program does not end when its window is closed"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- the program's output:" >&2
  tail -n 40 "$run/program.log" >&2
  exit 1
fi
echo "The main window is drawn at start, with help over a modal dialog and after the Browse tab showed its page."
