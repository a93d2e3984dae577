#!/usr/bin/env bash
# Prints where one kind of build of this checkout lies:
#   build-dir.sh <default|sanitize|tsan|fuzz>   the folder of that build
#   build-dir.sh --root                         the folder holding every kind
#   build-dir.sh --source                       the path CMake reads the checkout by
# It is out/<kind> inside the checkout, read as ".", unless the checkout's path
# holds a letter that CMake refuses in a build folder's path ("#", "<" and ">"
# in the names of generated files; ";", "[", "]" and "\" split or mangle its
# paths), that the generated scripts would read as their own syntax ('"', "$",
# "`"), or that Ninja cannot read back from the compiler's lists of included
# files ("&", "'", "*", "?", "|", "^": it would then rebuild everything each
# time). Such a checkout builds under the user's cache folder, in a folder named
# after a hash of the checkout's path, so that every make target finds the same
# one, and CMake reads it through a link there named "source"; when the cache
# folder's own path holds such a letter, or there is none, under /var/tmp.
set -euo pipefail

kind=${1:?"usage: build-dir.sh <default|sanitize|tsan|fuzz> | --root | --source"}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

refused() {
  case "$1" in
    *[][\#\<\>\;\"\$\`\\\&\'\*\?\|^]*) return 0 ;;
    *) return 1 ;;
  esac
}

if ! refused "$top"; then
  case "$kind" in
    --root) echo out ;;
    --source) echo . ;;
    *) echo "out/$kind" ;;
  esac
  exit 0
fi

# Without a cache folder or a home to hold one (HOME unset, say, as under
# cron) the build goes to the shared folder too.
cache=${XDG_CACHE_HOME:-}
case "$cache" in
  /*) ;;
  *)
    home=${HOME:-}
    case "$home" in /*) cache="$home/.cache" ;; *) cache="" ;; esac
    ;;
esac
base="$cache/tarnwick"
if [ -z "$cache" ] || refused "$base"; then
  # Shared with other users: a folder of our own, kept from them. One that
  # others may write to, or a link, may hold what they put there: refused.
  # (Tests name another shared folder than /var/tmp.)
  base="${TARNWICK_SHARED_TMP:-/var/tmp}/tarnwick-$(id -u)"
  if [ ! -L "$base" ]; then
    mkdir -p -m 700 "$base"
  fi
  if [ -L "$base" ] || [ ! -O "$base" ]; then
    echo "build-dir.sh: $base belongs to someone else" >&2
    exit 1
  fi
  mode=$(stat -c %a "$base")
  if (( 8#$mode & 8#022 )); then
    echo "build-dir.sh: others may write in $base (mode $mode): remove it, or make it yours alone with chmod 700" >&2
    exit 1
  fi
fi
root="$base/build-$(printf '%s' "$top" | sha256sum | cut -c1-16)"
case "$kind" in
  --root) echo "$root" ;;
  --source)
    mkdir -p "$root"
    ln -sfn "$top" "$root/source"
    echo "$root/source"
    ;;
  *) echo "$root/$kind" ;;
esac
