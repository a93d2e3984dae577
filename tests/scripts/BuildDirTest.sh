#!/usr/bin/env bash
# scripts/build-dir.sh from a checkout whose path CMake cannot build under:
# with HOME unset, and with the shared folder it falls back to left open to
# others or made a link, in a shared folder of the test's own.
set -uo pipefail

script=${1:?"usage: BuildDirTest.sh <path of scripts/build-dir.sh>"}
tmp=$(mktemp -d)
trap 'chmod -R u+rwx "$tmp" 2> /dev/null; rm -rf "$tmp"' EXIT
checkout="$tmp/Mes Projets #1"
mkdir -p "$checkout/scripts"
cp "$script" "$checkout/scripts/build-dir.sh"
shared="$tmp/shared"
mkdir "$shared"
own="$shared/tarnwick-$(id -u)"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the copy with the given environment; its output, errors and status kept.
run() {
  out=$(env "$@" TARNWICK_SHARED_TMP="$shared" bash "$checkout/scripts/build-dir.sh" default 2> "$tmp/err")
  status=$?
  err=$(cat "$tmp/err")
}

expect_build_in_own_folder() {
  local what=$1
  if [ "$status" -ne 0 ]; then
    fail "$what: status $status ($err)"
  elif [[ "$out" != "$own/build-"*/default ]]; then
    fail "$what: built in '$out'"
  elif [ "$(stat -c %a "$own")" != 700 ]; then
    fail "$what: $own has mode $(stat -c %a "$own")"
  fi
}

expect_refusal() {
  local what=$1 word=$2
  if [ "$status" -eq 0 ]; then
    fail "$what: accepted, building in '$out'"
  elif [[ "$err" != *"$own"*"$word"* && "$err" != *"$word"*"$own"* ]]; then
    fail "$what: the refusal does not name the folder and why: '$err'"
  fi
}

# HOME unset and no cache folder: the shared folder, made the user's own.
run -u HOME -u XDG_CACHE_HOME
expect_build_in_own_folder "HOME unset"
[ -z "$err" ] || fail "HOME unset: said '$err'"

# HOME as cron or a service may leave it (empty, or not a path): the same.
run -u XDG_CACHE_HOME HOME=
expect_build_in_own_folder "HOME empty"
run -u XDG_CACHE_HOME HOME=relative/home
expect_build_in_own_folder "HOME relative"

# A home whose path CMake can build under (the test's own folder may not be
# one): its cache folder, nothing shared.
home=$(mktemp -d /tmp/tarnwick-home.XXXXXX)
trap 'chmod -R u+rwx "$tmp" 2> /dev/null; rm -rf "$tmp" "$home"' EXIT
run -u XDG_CACHE_HOME HOME="$home"
[ "$status" -eq 0 ] && [[ "$out" == "$home/.cache/tarnwick/build-"*/default ]] || fail "a plain home: '$out' ($err)"

# A cache folder CMake cannot build under sends the build to the shared folder
# as well. The user's own shared folder left open to others: refused, and left as it is.
mkdir -p -m 700 "$own"
chmod 777 "$own"
run XDG_CACHE_HOME="$tmp/cache #2"
expect_refusal "an own folder of mode 777" "777"
[ "$(stat -c %a "$own")" = 777 ] || fail "the open folder was changed to $(stat -c %a "$own")"
chmod 730 "$own"
run XDG_CACHE_HOME="$tmp/cache #2"
expect_refusal "an own folder others' group may write to" "730"
chmod 700 "$own"
run XDG_CACHE_HOME="$tmp/cache #2"
expect_build_in_own_folder "the folder made the user's alone again"

# A link in its place, even to a folder of the user's: refused.
mv "$own" "$tmp/elsewhere"
ln -s "$tmp/elsewhere" "$own"
run XDG_CACHE_HOME="$tmp/cache #2"
expect_refusal "a link" "someone else"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "build-dir.sh: every case passed"
